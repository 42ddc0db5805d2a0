#pragma once
// Marks a hot loop to be compiled twice, for the baseline instruction set and for
// AVX, the faster one being chosen once when the program starts. Everything a marked
// function calls must be inlined into it to profit. No fused multiply-add is enabled
// in either, so both round alike and results never depend on the machine.
//
// Under ThreadSanitizer the loop is compiled once: the loader runs the clone resolver before the
// sanitizer's runtime is up, and the instrumented resolver then crashes before main.

#if defined(__SANITIZE_THREAD__)
#define QV_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QV_THREAD_SANITIZER 1
#endif
#endif

#if defined(__x86_64__) && defined(__GNUC__) && !defined(QV_THREAD_SANITIZER)
#define QV_VECTOR_CLONES __attribute__((target_clones("avx", "default")))
#else
#define QV_VECTOR_CLONES
#endif
