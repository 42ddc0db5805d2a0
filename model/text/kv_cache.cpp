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
    std::vector<float> out(static_cast<std::size_t>(planes * newCapacity * width), 0.0f);
    for (std::int64_t p = 0; p < planes && keep > 0; ++p)
        std::memcpy(out.data() + p * newCapacity * width, buffer.data() + p * oldCapacity * width,
                    std::size_t(keep * width) * sizeof(float));
    return out;
}

std::vector<float> gatherRows(const std::vector<float>& buffer, std::int64_t rowSize,
                              const std::vector<std::int64_t>& rows) {
    std::vector<float> out(static_cast<std::size_t>(rowSize) * rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        std::memcpy(out.data() + std::int64_t(i) * rowSize, buffer.data() + rows[i] * rowSize,
                    std::size_t(rowSize) * sizeof(float));
    return out;
}

}  // namespace

void TessalySVGKVCache::resize(std::int64_t capacity) {
    keys_ = relayout(keys_, rows_ * heads_, keyWidth_, capacity_, capacity, std::min(offset_, capacity));
    values_ =
        relayout(values_, rows_ * heads_, valueWidth_, capacity_, capacity, std::min(offset_, capacity));
    capacity_ = capacity;
}

TessalySVGKVCache::Contents TessalySVGKVCache::updateAndFetch(const Tensor& keys, const Tensor& values) {
    if (keys.rank() != 4 || values.rank() != 4 || keys.dtype() != DType::F32 ||
        values.dtype() != DType::F32 || keys.dim(0) != values.dim(0) || keys.dim(1) != values.dim(1) ||
        keys.dim(2) != values.dim(2))
        throw std::invalid_argument(
            "Key-value cache update needs F32 keys and values [B, heads, L, width], got " +
            shapeText(keys.shape()) + " and " + shapeText(values.shape()));
    const std::int64_t newRows = keys.dim(2);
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
        const std::int64_t block = (newRows + kStep - 1) / kStep * kStep;
        // Positions past `previous` are filler; a partly filled last step is cut before growing.
        const std::int64_t kept = empty() ? 0 : (previous % kStep != 0 ? previous : capacity_);
        resize(kept + block);
    }
    offset_ = previous + newRows;
    for (std::int64_t p = 0; p < rows_ * heads_; ++p) {
        std::memcpy(keys_.data() + (p * capacity_ + previous) * keyWidth_,
                    keys.data<float>() + p * newRows * keyWidth_,
                    std::size_t(newRows * keyWidth_) * sizeof(float));
        std::memcpy(values_.data() + (p * capacity_ + previous) * valueWidth_,
                    values.data<float>() + p * newRows * valueWidth_,
                    std::size_t(newRows * valueWidth_) * sizeof(float));
    }
    Contents c;
    c.keys = {keys_.data(), heads_ * capacity_ * keyWidth_, capacity_ * keyWidth_, keyWidth_};
    c.values = {values_.data(), heads_ * capacity_ * valueWidth_, capacity_ * valueWidth_, valueWidth_};
    c.length = offset_;
    return c;
}

void TessalySVGKVCache::replicate(std::int64_t count) {
    if (count <= 1 || empty())
        return;
    std::vector<std::int64_t> rows;
    for (std::int64_t r = 0; r < rows_; ++r) rows.insert(rows.end(), std::size_t(count), r);
    prune(rows);
}

void TessalySVGKVCache::prune(const std::vector<std::int64_t>& keepRows) {
    if (empty())
        return;
    for (std::int64_t r : keepRows)
        if (r < 0 || r >= rows_)
            throw std::out_of_range("Key-value cache has no row " + std::to_string(r));
    keys_ = gatherRows(keys_, heads_ * capacity_ * keyWidth_, keepRows);
    values_ = gatherRows(values_, heads_ * capacity_ * valueWidth_, keepRows);
    rows_ = std::int64_t(keepRows.size());
}

}  // namespace qv::model
