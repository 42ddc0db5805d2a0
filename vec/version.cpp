#include <cstdlib>

#include "vec/include/quorvel_vec.h"
#include "vec/include/quorvel_vec_version.h"

extern "C" const char* qv_vec_version(void) {
    return QV_VEC_VERSION_TEXT;
}

extern "C" void qv_vec_free_string(char* ptr) {
    std::free(ptr);
}

// The zero-length placeholder is static, so a length of 0 must never reach free().
extern "C" void qv_vec_free_bytes(uint8_t* ptr, size_t len) {
    if (ptr == nullptr || len == 0)
        return;
    std::free(ptr);
}
