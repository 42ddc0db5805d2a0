#pragma once
// One decoder layer's attention keys and values across the steps of one decode. The
// buffers grow by whole steps of kStep positions, never per token; positions at and past
// `offset` are zero filler. Rows are candidates of a batched decode: the prompt is run
// for one row and then shared by one row per candidate, each of which stores only the
// positions after it; finished rows are pruned.

#include <cstdint>
#include <vector>

#include "model/nn/attention.h"
#include "model/tensor/tensor.h"

namespace qv::model {

class TessalySVGKVCache {
  public:
    // Growth step in positions.
    static constexpr std::int64_t kStep = 1024;

    // All positions stored so far, as views of the buffers: the first `shared.rows` of them
    // held once for every row, then each row's own ones, [rows, heads, positions, width].
    struct Contents {
        SharedKeyValues shared;
        HeadsView keys, values;
        std::int64_t length = 0;
    };

    // Stores keys [B, heads, L, key width] and values [B, heads, L, value width] (F32) after
    // the positions already held and returns all of them. Throws when rows, heads or widths
    // differ from what the cache already holds.
    Contents updateAndFetch(const Tensor& keys, const Tensor& values);
    // Every row repeated `count` times in a row; nothing for a count of 1 or an empty cache.
    // A single row becomes the shared positions of the new rows, so its prompt is neither
    // copied nor read once per row.
    void replicate(std::int64_t count);
    // Keeps exactly the given rows, in that order; throws for a row out of range.
    void prune(const std::vector<std::int64_t>& keepRows);

    std::int64_t step() const { return kStep; }
    std::int64_t offset() const { return offset_; }
    std::int64_t capacity() const { return capacity_; }
    std::int64_t rows() const { return rows_; }
    // Positions held once for all rows.
    std::int64_t sharedLength() const { return sharedLength_; }
    bool empty() const { return keys_.empty() && sharedKeys_.empty(); }

  private:
    std::int64_t ownCapacity() const { return capacity_ - sharedLength_; }
    void resize(std::int64_t capacity);
    // Copies the shared positions into every row's own buffers, so that rows can be repeated.
    void unshare();

    std::int64_t rows_ = 0, heads_ = 0, keyWidth_ = 0, valueWidth_ = 0;
    std::int64_t capacity_ = 0, offset_ = 0;
    // Each row's positions from sharedLength_ on: [rows, heads, capacity − sharedLength, width].
    std::vector<float> keys_, values_;
    // Positions 0 ..< sharedLength_ of every row: [heads, sharedCapacity_, width].
    std::vector<float> sharedKeys_, sharedValues_;
    std::int64_t sharedLength_ = 0, sharedCapacity_ = 0;
};

}  // namespace qv::model
