#include <cstdlib>

#include "vec/include/quorvel_vec.h"

extern "C" const char* qv_vec_version(void) {
    return "0.1.0";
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
