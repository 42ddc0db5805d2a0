#pragma once
// 4-bit weight rows against a copy of the vector in bytes, multiplied in integers. Widening
// 4-bit weights to floats costs more instructions than reading them takes, so a float pass
// over a large 4-bit matrix is bound by arithmetic; integer multiply-adds of bytes keep it
// bound by reading. The copy is x in two bytes per element, a coarse one and one for what
// the coarse one leaves, so its error is far below the weights' own; callers that need a
// bound on the result add that error (`ByteVector::error`) times the rows' norms.

#include <cstdint>
#include <vector>

#include "model/tensor/quantized.h"

namespace qv::model::kernels {

// Columns sharing one step of the byte copy.
constexpr std::int64_t kByteBlock = 32;

// One byte level of the copy: steps[b]·q with q a signed byte, one step per block of
// kByteBlock columns, the even and odd columns of every 64 stored apart, as the nibbles of
// a packed row lie.
struct ByteLevel {
    std::vector<std::int8_t> even, odd;  // 32 per 64 columns
    std::vector<float> steps;            // one per kByteBlock columns
};

// x ≈ coarse + fine, fine rounding what coarse leaves of x.
struct ByteVector {
    ByteLevel coarse, fine;
    // ‖x − coarse − fine‖, rounded up.
    float error = 0;
};

// Whether this machine multiplies `m` this way: 4-bit, groups a multiple of kByteBlock and
// rows a multiple of 64 columns, and the byte multiply-add instructions present.
bool byteProductsAvailable(const QuantizedMatrix& m);

ByteVector byteCopy(const float* x, std::int64_t cols);

// y[r − r0] = row r of m · the copy of x, for r in r0 ..< r1, with the offsets' share from
// `sums` (the group sums of x itself). Only where byteProductsAvailable(m).
void quantizedRowsAgainstBytes(const QuantizedMatrix& m, const ByteVector& x, const float* sums, std::int64_t r0,
                               std::int64_t r1, float* y);

}  // namespace qv::model::kernels
