/*
 * Keeps a growing per-layer store of keys and values for decoding, in float buffers laid out
 * [rows, heads, capacity, width], optionally after a prefix held once and read by every row.
 * updateAndFetch fixes the geometry on first use, grows storage in kStep blocks, writes new
 * positions after offset_ and returns views over the prefix and the rows' own positions. replicate
 * turns a one-row cache into count rows by moving its contents into the shared prefix, unshare
 * copies that prefix back into each row, and prune gathers rows by index. The own buffers hold
 * only the positions past sharedLength_.
 */
#include "model/text/kv_cache.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace qv::model {
namespace {

// buffer [rows, heads, oldCapacity, width] → [rows, heads, newCapacity, width], keeping the
// first `keep` positions of every (row, head) and zeroing the rest.
std::vector<float> relayout(const std::vector<float>& buffer, std::int64_t planes, std::int64_t width,
                            std::int64_t oldCapacity, std::int64_t newCapacity, std::int64_t keep) {
    // Positions past keep stay zero; when keep is 0 the loop does not run and the result is all
    // zeros.
    std::vector<float> out(static_cast<std::size_t>(planes * newCapacity * width), 0.0f);
    for (std::int64_t p = 0; p < planes && keep > 0; ++p)
        std::memcpy(out.data() + p * newCapacity * width, buffer.data() + p * oldCapacity * width,
                    std::size_t(keep * width) * sizeof(float));
    return out;
}

// Indices may repeat and come in any order, which replicate relies on to duplicate rows; rowSize
// covers one row's heads, positions and width.
std::vector<float> gatherRows(const std::vector<float>& buffer, std::int64_t rowSize,
                              const std::vector<std::int64_t>& rows) {
    std::vector<float> out(static_cast<std::size_t>(rowSize) * rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        std::memcpy(out.data() + std::int64_t(i) * rowSize, buffer.data() + rows[i] * rowSize,
                    std::size_t(rowSize) * sizeof(float));
    return out;
}

// Where one buffer's positions lie: `planes` (row, head) planes of `capacity` positions.
struct Run {
    const std::vector<float>* buffer;
    std::int64_t capacity, length;
};

// Every row's shared positions followed by its own ones, [rows, heads, capacity, width]:
// shared is [heads, ·, width] and read for every row, own is [rows, heads, ·, width].
std::vector<float> joinRuns(Run shared, Run own, std::int64_t rows, std::int64_t heads, std::int64_t width,
                            std::int64_t capacity) {
    // Each plane must fit shared.length + own.length positions in capacity; the rest stays zero.
    std::vector<float> out(static_cast<std::size_t>(rows * heads * capacity * width), 0.0f);
    for (std::int64_t r = 0; r < rows; ++r)
        for (std::int64_t h = 0; h < heads; ++h) {
            float* plane = out.data() + (r * heads + h) * capacity * width;
            std::memcpy(plane, shared.buffer->data() + h * shared.capacity * width,
                        std::size_t(shared.length * width) * sizeof(float));
            std::memcpy(plane + shared.length * width,
                        own.buffer->data() + (r * heads + h) * own.capacity * width,
                        std::size_t(own.length * width) * sizeof(float));
        }
    return out;
}

}  // namespace

void TessalySVGKVCache::resize(std::int64_t capacity) {
    // Only positions below both the offset and the new capacity survive, counted past the shared
    // prefix: offset 300, no prefix and capacity 512 give keep 300.
    const std::int64_t keep = std::min(offset_, capacity) - sharedLength_;
    keys_ = relayout(keys_, rows_ * heads_, keyWidth_, ownCapacity(), capacity - sharedLength_, keep);
    values_ = relayout(values_, rows_ * heads_, valueWidth_, ownCapacity(), capacity - sharedLength_, keep);
    capacity_ = capacity;
}

TessalySVGKVCache::Contents TessalySVGKVCache::updateAndFetch(const Tensor& keys, const Tensor& values) {
    // Both tensors must be rank-4 F32 and agree in rows, heads and length; the key and value
    // widths may differ.
    if (keys.rank() != 4 || values.rank() != 4 || keys.dtype() != DType::F32 ||
        values.dtype() != DType::F32 || keys.dim(0) != values.dim(0) || keys.dim(1) != values.dim(1) ||
        keys.dim(2) != values.dim(2))
        throw std::invalid_argument(
            "Key-value cache update needs F32 keys and values [B, heads, L, width], got " +
            shapeText(keys.shape()) + " and " + shapeText(values.shape()));
    const std::int64_t newRows = keys.dim(2);
    // The first update fixes the rows, heads and widths; later updates must match them, though
    // their length may differ.
    if (empty()) {
        rows_ = keys.dim(0);
        heads_ = keys.dim(1);
        keyWidth_ = keys.dim(3);
        valueWidth_ = values.dim(3);
    } else if (keys.dim(0) != rows_ || keys.dim(1) != heads_ || keys.dim(3) != keyWidth_ ||
               values.dim(3) != valueWidth_) {
        throw std::invalid_argument("Key-value cache holds [" + std::to_string(rows_) + ", " +
                                    std::to_string(heads_) + ", _, " + std::to_string(keyWidth_) +
                                    "], got keys " + shapeText(keys.shape()));
    }
    const std::int64_t previous = offset_;
    if (empty() || previous + newRows > capacity_) {
        // The number of new positions is rounded up to a whole number of steps, so a single token
        // still grows storage by one full step.
        const std::int64_t block = (newRows + kStep - 1) / kStep * kStep;
        // Positions past `previous` are filler; a partly filled last step is cut before growing.
        const std::int64_t kept = empty() ? 0 : (previous % kStep != 0 ? previous : capacity_);
        // The new capacity is the kept positions plus that block, always enough for previous +
        // newRows.
        resize(kept + block);
    }
    offset_ = previous + newRows;
    const std::int64_t own = ownCapacity(), at = previous - sharedLength_;
    // The source is [B, heads, L, width], so each (row, head) plane's new positions are contiguous
    // and land after the previous ones in the own buffer.
    for (std::int64_t p = 0; p < rows_ * heads_; ++p) {
        std::memcpy(keys_.data() + (p * own + at) * keyWidth_, keys.data<float>() + p * newRows * keyWidth_,
                    std::size_t(newRows * keyWidth_) * sizeof(float));
        std::memcpy(values_.data() + (p * own + at) * valueWidth_,
                    values.data<float>() + p * newRows * valueWidth_,
                    std::size_t(newRows * valueWidth_) * sizeof(float));
    }
    Contents c;
    // A batch stride of 0 makes every row read the same prefix positions.
    c.shared.keys = {sharedKeys_.data(), 0, sharedCapacity_ * keyWidth_, keyWidth_};
    c.shared.values = {sharedValues_.data(), 0, sharedCapacity_ * valueWidth_, valueWidth_};
    c.shared.rows = sharedLength_;
    c.keys = {keys_.data(), heads_ * own * keyWidth_, own * keyWidth_, keyWidth_};
    c.values = {values_.data(), heads_ * own * valueWidth_, own * valueWidth_, valueWidth_};
    // The reported length counts the shared prefix and the rows' own positions together.
    c.length = offset_;
    return c;
}

// This does nothing without a prefix; otherwise each row gets its own copy of the prefix followed
// by its own positions, in planes of capacity_ positions.
void TessalySVGKVCache::unshare() {
    if (sharedLength_ == 0)
        return;
    const std::int64_t ownLength = offset_ - sharedLength_;
    // ownCapacity() is read here, before sharedLength_ and sharedCapacity_ are reset below.
    keys_ = joinRuns({&sharedKeys_, sharedCapacity_, sharedLength_}, {&keys_, ownCapacity(), ownLength}, rows_,
                     heads_, keyWidth_, capacity_);
    values_ = joinRuns({&sharedValues_, sharedCapacity_, sharedLength_}, {&values_, ownCapacity(), ownLength},
                       rows_, heads_, valueWidth_, capacity_);
    sharedKeys_ = {};
    sharedValues_ = {};
    sharedLength_ = sharedCapacity_ = 0;
}

void TessalySVGKVCache::replicate(std::int64_t count) {
    // A count of 0 or 1, or an empty cache, leaves everything as it is.
    if (count <= 1 || empty())
        return;
    // Folding any existing prefix back in first means a single prefix never has to describe two
    // levels of sharing.
    unshare();
    if (rows_ == 1) {
        // With one row, the whole row becomes the shared prefix without copying, and count empty
        // rows are allocated for the positions that follow.
        sharedKeys_ = std::move(keys_);
        sharedValues_ = std::move(values_);
        sharedCapacity_ = capacity_;
        sharedLength_ = offset_;
        rows_ = count;
        keys_.assign(std::size_t(rows_ * heads_ * ownCapacity() * keyWidth_), 0.0f);
        values_.assign(std::size_t(rows_ * heads_ * ownCapacity() * valueWidth_), 0.0f);
        return;
    }
    std::vector<std::int64_t> rows;
    // Each row is repeated count times in place: 2 rows with count 3 become rows 0, 0, 0, 1, 1, 1.
    for (std::int64_t r = 0; r < rows_; ++r) rows.insert(rows.end(), std::size_t(count), r);
    prune(rows);
}

void TessalySVGKVCache::prune(const std::vector<std::int64_t>& keepRows) {
    if (empty())
        return;
    // Every index is checked before any buffer changes, so a bad index throws and leaves the cache
    // as it was.
    for (std::int64_t r : keepRows)
        if (r < 0 || r >= rows_)
            throw std::out_of_range("Key-value cache has no row " + std::to_string(r));
    // The shared prefix is left untouched because it serves every remaining row; an empty keepRows
    // leaves zero rows.
    keys_ = gatherRows(keys_, heads_ * ownCapacity() * keyWidth_, keepRows);
    values_ = gatherRows(values_, heads_ * ownCapacity() * valueWidth_, keepRows);
    rows_ = std::int64_t(keepRows.size());
}

}  // namespace qv::model
