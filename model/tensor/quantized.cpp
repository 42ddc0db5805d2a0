/*
 * Checks the packed layout, builds group-wise quantised matrices from float rows, and unpacks them
 * back to floats. allocateQuantized checks the geometry and zero-fills the three tensors.
 * quantizeRows writes into a matrix allocated that way, and quantizeMatrix does both steps for the
 * whole matrix. dequantizeRows inverts the packing row by row.
 */
#include "model/tensor/quantized.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace qv::model {

void checkQuantizedLayout(int bits, int groupSize, std::int64_t cols) {
    if (bits != 4 && bits != 8)
        throw std::invalid_argument("Unsupported quantisation bit width " + std::to_string(bits) +
                                    " (supported: 4 and 8)");
    // Groups cover whole words of either width and whole eight-lane vector steps.
    if (groupSize <= 0 || groupSize % 8 != 0)
        throw std::invalid_argument("Unsupported quantisation group size " + std::to_string(groupSize));
    if (cols <= 0 || cols % groupSize != 0)
        throw std::invalid_argument("Quantised matrix width " + std::to_string(cols) +
                                    " is not a multiple of the group size " + std::to_string(groupSize));
}

QuantizedMatrix allocateQuantized(std::int64_t rows, std::int64_t cols, int bits, int groupSize) {
    checkQuantizedLayout(bits, groupSize, cols);
    QuantizedMatrix m;
    m.bits = bits;
    m.groupSize = groupSize;
    m.rows = rows;
    m.cols = cols;
    m.packed = Tensor::zeros(DType::U32, {rows, m.wordsPerRow()});
    m.scales = Tensor::floats({rows, m.groupsPerRow()});
    m.biases = Tensor::floats({rows, m.groupsPerRow()});
    return m;
}

void quantizeRows(const float* weights, std::int64_t r0, std::int64_t count, QuantizedMatrix& m) {
    auto* words = m.packed.mutableData<std::uint32_t>();
    float* scales = m.scales.mutableData<float>();
    float* offsets = m.biases.mutableData<float>();
    // The largest q: 255 for 8 bits, 15 for 4 bits.
    const float steps = float((1 << m.bits) - 1);
    const int perWord = 32 / m.bits;
    const std::int64_t groups = m.groupsPerRow();
    for (std::int64_t r = r0; r < r0 + count; ++r) {
        const float* row = weights + (r - r0) * m.cols;
        std::uint32_t* rowWords = words + r * m.wordsPerRow();
        // Packing ORs bits into the words, so a row being rewritten must be cleared first.
        std::fill(rowWords, rowWords + m.wordsPerRow(), 0u);
        for (std::int64_t g = 0; g < groups; ++g) {
            const float* group = row + g * m.groupSize;
            const auto [lo, hi] = std::minmax_element(group, group + m.groupSize);
            // For a constant group the scale is 1 and every q is 0, so dequantising gives back the
            // offset exactly. For example, with 4 bits, lo = −1 and hi = 2 give scale 0.2, and
            // 0.33 becomes q = round(6.65) = 7, which dequantises to 0.4.
            const float scale = *hi > *lo ? (*hi - *lo) / steps : 1.0f;
            scales[r * groups + g] = scale;
            offsets[r * groups + g] = *lo;
            for (int i = 0; i < m.groupSize; ++i) {
                // The clamp keeps rounding at the ends of the range within 0 ..< 2^bits.
                const float q = std::clamp(std::nearbyint((group[i] - *lo) / scale), 0.0f, steps);
                const std::int64_t c = g * m.groupSize + i;
                // For example, with 4 bits column 10 goes to word 1, shifted left by 8.
                rowWords[c / perWord] |= std::uint32_t(q) << (m.bits * (c % perWord));
            }
        }
    }
}

QuantizedMatrix quantizeMatrix(const float* weights, std::int64_t rows, std::int64_t cols, int bits,
                               int groupSize) {
    QuantizedMatrix m = allocateQuantized(rows, cols, bits, groupSize);
    quantizeRows(weights, 0, rows, m);
    return m;
}

void dequantizeRows(const QuantizedMatrix& m, std::int64_t r0, std::int64_t count, float* out) {
    const auto* words = m.packed.data<std::uint32_t>();
    const float* scales = m.scales.data<float>();
    const float* offsets = m.biases.data<float>();
    const int perWord = 32 / m.bits;
    const std::uint32_t mask = (1u << m.bits) - 1u;
    // Groups end on word boundaries, so `word` advances through the row without resetting per
    // group.
    const std::int64_t groups = m.groupsPerRow(), wordsPerGroup = m.groupSize / perWord;
    for (std::int64_t r = r0; r < r0 + count; ++r) {
        const std::uint32_t* word = words + r * m.wordsPerRow();
        float* dst = out + (r - r0) * m.cols;
        for (std::int64_t g = 0; g < groups; ++g) {
            const float scale = scales[r * groups + g], offset = offsets[r * groups + g];
            for (std::int64_t j = 0; j < wordsPerGroup; ++j, ++word)
                for (int k = 0; k < perWord; ++k)
                    *dst++ = scale * float((*word >> (m.bits * k)) & mask) + offset;
        }
    }
}

}  // namespace qv::model
