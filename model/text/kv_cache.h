#pragma once
// One decoder layer's attention keys and values across the steps of one decode. The
// buffers grow by whole steps of kStep positions, never per token; positions at and past
// `offset` are zero filler. Rows are candidates of a batched decode: the prompt is run
// for one row, replicated into one row per candidate, and finished rows are pruned.

#include <cstdint>
#include <vector>

#include "model/nn/attention.h"
#include "model/tensor/tensor.h"

namespace qv::model {

class TessalySVGKVCache {
  public:
    // Growth step in positions.
    static constexpr std::int64_t kStep = 1024;

    // All positions stored so far, as views of the buffers: [rows, heads, offset, width].
    struct Contents {
        HeadsView keys, values;
        std::int64_t length = 0;
    };

    // Stores keys [B, heads, L, key width] and values [B, heads, L, value width] (F32) after
    // the positions already held and returns all of them. Throws when rows, heads or widths
    // differ from what the cache already holds.
    Contents updateAndFetch(const Tensor& keys, const Tensor& values);
    // Every row repeated `count` times in a row; nothing for a count of 1 or an empty cache.
    void replicate(std::int64_t count);
    // Keeps exactly the given rows, in that order; throws for a row out of range.
    void prune(const std::vector<std::int64_t>& keepRows);

    std::int64_t step() const { return kStep; }
    std::int64_t offset() const { return offset_; }
    std::int64_t capacity() const { return capacity_; }
    std::int64_t rows() const { return rows_; }
    bool empty() const { return keys_.empty(); }

  private:
    void resize(std::int64_t capacity);

    std::int64_t rows_ = 0, heads_ = 0, keyWidth_ = 0, valueWidth_ = 0;
    std::int64_t capacity_ = 0, offset_ = 0;
    std::vector<float> keys_, values_;  // [rows, heads, capacity, width]
};

}  // namespace qv::model
