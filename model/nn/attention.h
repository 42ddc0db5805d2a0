#pragma once
// Scaled dot-product attention over strided views of queries, keys and values, with
// grouped key-value heads, an optional causal mask and an optional additive bias. Each
// (row, head, block of query rows) is one task on the shared pool: sgemm for the logits,
// the bias and mask, a softmax, sgemm for the weighted values. The rows of one head and
// block are neighbouring tasks, so keys they share are read while still in cache.

#include <cstdint>
#include <functional>

namespace qv::model {

// Element strides of a [batch, heads, rows, headDim] view whose last axis is contiguous.
struct HeadsView {
    const float* data = nullptr;
    std::int64_t batchStride = 0, headStride = 0, rowStride = 0;
};
struct MutableHeadsView {
    float* data = nullptr;
    std::int64_t batchStride = 0, headStride = 0, rowStride = 0;
};

// The first `rows` keys and values of every batch row when all rows hold the same ones (the
// prompt of a batched decode): one copy, read for every row, so its batchStride is unused.
struct SharedKeyValues {
    HeadsView keys, values;
    std::int64_t rows = 0;
};

struct AttentionShape {
    std::int64_t batch = 1;
    std::int64_t queryHeads = 1;
    std::int64_t keyValueHeads = 1;  // divides queryHeads; a group of queryHeads/keyValueHeads shares one
    std::int64_t queryRows = 1;
    std::int64_t keyRows = 1;
    std::int64_t headDim = 1;
};

// Adds a bias to the scaled logits of query rows q0 ..< q0 + rows of one (batch, head):
// logits is rows × keyRows, row-major.
using AttentionBias = std::function<void(std::int64_t batch, std::int64_t head, std::int64_t q0,
                                         std::int64_t rows, float* logits)>;

struct AttentionOptions {
    float scale = 1.0f;
    // Query j may see keys 0 ..< keyRows − queryRows + j + 1: the new rows follow the cached ones.
    bool causal = false;
    AttentionBias bias;
    // Query rows per task; a task holds queryBlockRows × keyRows logits.
    std::int64_t queryBlockRows = 256;
    // Keys every row shares ahead of its own; k and v then hold the keyRows − shared.rows after them.
    SharedKeyValues shared;
};

// out[b, h, i] = softmax(scale·q[b, h, i]·kᵀ + bias, masked)·v, for query head h reading
// key-value head h / (queryHeads / keyValueHeads). Throws when the head counts do not divide
// or the shared keys outnumber keyRows.
void attention(const AttentionShape& shape, HeadsView q, HeadsView k, HeadsView v, MutableHeadsView out,
               const AttentionOptions& options);

}  // namespace qv::model
