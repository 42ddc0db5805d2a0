#include "model/decode/memory_housekeeping.h"

#include <malloc.h>

#include <fstream>
#include <string>

#include "model/decode/decode_timing.h"

namespace qv::model::memory {

void releaseBufferCache() {
    malloc_trim(0);
}

void resetPeakMemory() {
    // Writing 5 to clear_refs resets the high-water mark (Linux 4.0 and later); without the
    // file the mark simply keeps its value.
    std::ofstream("/proc/self/clear_refs") << "5";
}

double peakMemoryGB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) != 0)
            continue;
        const double kilobytes = std::stod(line.substr(6));
        return timing::round4(kilobytes * 1024.0 / double(1ull << 30));
    }
    return 0;
}

}  // namespace qv::model::memory
