#pragma once
// Marks a hot loop to be compiled twice, for the baseline instruction set and for
// AVX, the faster one being chosen once when the program starts. Everything a marked
// function calls must be inlined into it to profit. No fused multiply-add is enabled
// in either, so both round alike and results never depend on the machine.

#if defined(__x86_64__) && defined(__GNUC__)
#define QV_VECTOR_CLONES __attribute__((target_clones("avx", "default")))
#else
#define QV_VECTOR_CLONES
#endif
