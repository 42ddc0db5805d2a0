// Stands in for the tracing engine in builds configured without it, so the library keeps all
// of its functions.

#include "vec/ffi_frame.h"
#include "vec/trace_rgba.h"

namespace qv::vec {

std::string trace_rgba_to_svg(std::span<const uint8_t>, uint32_t, uint32_t, int32_t, int32_t, int32_t,
                              int32_t) {
    throw FfiFailure("Tracing is not available in this build");
}

}  // namespace qv::vec
