#include "base/imaging/buffer_reuse.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace qv::BufferReuse {

void keepFreedImageBuffers() {
#if defined(__GLIBC__)
    // Fixed values also switch off the library's own threshold adjustment, which
    // otherwise starts mapping fresh pages again after a larger buffer is freed.
    mallopt(M_MMAP_THRESHOLD, int(kReusableBufferBytes));
    mallopt(M_TRIM_THRESHOLD, int(kKeptFreeBytes));
#endif
}

}  // namespace qv::BufferReuse
