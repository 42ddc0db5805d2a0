#pragma once
// The instruction sets the kernels choose their builds by, read from the processor once. All
// false where the build is not for x86-64.

namespace qv::model::cpu {

bool hasAVX2();     // with fused multiply-add
bool hasAVX512();   // foundation and vector-length extensions
bool hasAVXVNNI();  // byte multiply-adds in AVX2 registers, with AVX2

}  // namespace qv::model::cpu
