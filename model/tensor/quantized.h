#pragma once
// Group-wise affine quantisation in the checkpoint layout: each row of a [rows, cols]
// matrix is cut into groups of `groupSize` consecutive columns, every group has one
// scale and one offset, and a weight is w = scale·q + offset with q an unsigned integer
// of `bits` bits. The q of a row are packed into 32-bit words, low bits first: word j
// holds columns j·(32/bits) onwards, column c of a word in bits c·bits upwards.

#include <cstdint>

#include "model/tensor/tensor.h"

namespace qv::model {

struct QuantizedMatrix {
    Tensor packed;  // U32 [rows, cols·bits/32]
    Tensor scales;  // F32 [rows, cols/groupSize]
    Tensor biases;  // F32 [rows, cols/groupSize]: the per-group offsets
    int bits = 8;
    int groupSize = 64;
    std::int64_t rows = 0;
    std::int64_t cols = 0;

    std::int64_t wordsPerRow() const { return cols * bits / 32; }
    std::int64_t groupsPerRow() const { return cols / groupSize; }
};

// Throws unless bits is 4 or 8, the group size a positive multiple of the values per word, and cols
// a multiple of the group size: the layouts the kernels read.
void checkQuantizedLayout(int bits, int groupSize, std::int64_t cols);

// An all-zero quantised matrix of that geometry, checked as above.
QuantizedMatrix allocateQuantized(std::int64_t rows, std::int64_t cols, int bits, int groupSize);
// Quantises `count` row-major float rows into rows r0 ..< r0 + count of `m`.
void quantizeRows(const float* weights, std::int64_t r0, std::int64_t count, QuantizedMatrix& m);
// Quantises a row-major float matrix: per group, the offset is the group's minimum and the
// scale spreads the range over 2^bits − 1 steps; q rounds to the nearest step.
QuantizedMatrix quantizeMatrix(const float* weights, std::int64_t rows, std::int64_t cols, int bits,
                               int groupSize);

// Rows r0 ..< r0 + count as 32-bit floats, row-major, into `out`.
void dequantizeRows(const QuantizedMatrix& m, std::int64_t r0, std::int64_t count, float* out);

}  // namespace qv::model
