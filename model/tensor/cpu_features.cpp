/*
 * Reads the processor's instruction sets once, on the first query from any thread, into a
 * function-local static. Each of the three queries answers from that one copy, and every flag
 * stays false outside GCC-compatible x86-64 builds.
 */
#include "model/tensor/cpu_features.h"

namespace qv::model::cpu {
namespace {

struct Features {
    bool avx2 = false, avx512 = false, avxVnni = false;
};

Features read() {
    Features f;
#if defined(__x86_64__) && defined(__GNUC__)
    __builtin_cpu_init();
    f.avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    f.avx512 = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512vl");
    // VNNI counts only together with AVX2 and FMA, which the byte kernels use alongside it.
    f.avxVnni = f.avx2 && __builtin_cpu_supports("avxvnni");
#endif
    return f;
}

const Features& features() {
    static const Features f = read();
    return f;
}

}  // namespace

bool hasAVX2() {
    return features().avx2;
}

bool hasAVX512() {
    return features().avx512;
}

bool hasAVXVNNI() {
    return features().avxVnni;
}

}  // namespace qv::model::cpu
