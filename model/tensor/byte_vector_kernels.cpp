#include "model/tensor/byte_vector_kernels.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "model/tensor/cpu_features.h"

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>

#include "model/tensor/avx2_sums.h"
#define QV_MODEL_HAS_BYTE_PRODUCT_BUILD 1
#endif

namespace qv::model::kernels {
namespace {

// Columns one chunk of a packed 4-bit row holds: 32 bytes, one vector register.
constexpr std::int64_t kChunkColumns = 64;
constexpr int kLargestByte = 127;

// Rounds x into `level`; leaves in x what the level does not hold.
void roundIntoLevel(std::vector<double>& x, ByteLevel& level) {
    const std::size_t cols = x.size();
    level.even.resize(cols / 2);
    level.odd.resize(cols / 2);
    level.steps.resize(cols / std::size_t(kByteBlock));
    for (std::size_t b = 0; b < level.steps.size(); ++b) {
        double largest = 0;
        for (std::size_t c = b * kByteBlock; c < (b + 1) * kByteBlock; ++c) largest = std::max(largest, std::fabs(x[c]));
        const float step = float(largest / kLargestByte);
        level.steps[b] = step;
        for (std::size_t c = b * kByteBlock; c < (b + 1) * kByteBlock; ++c) {
            // Not finite (a state gone wrong): kept whole in the remainder, so the error says so.
            const double q = step > 0 && std::isfinite(x[c] / step)
                                 ? std::clamp(std::nearbyint(x[c] / step), -double(kLargestByte), double(kLargestByte))
                                 : 0.0;
            (c % 2 ? level.odd : level.even)[c / 2] = std::int8_t(q);
            x[c] -= double(step) * q;  // exact in doubles: both terms span a few dozen bits at most
        }
    }
}

#ifdef QV_MODEL_HAS_BYTE_PRODUCT_BUILD

#define QV_BYTE_TARGET [[gnu::target("avx2,fma,avxvnni")]]

// Two floats of p spread over the register's halves: p[0] in lanes 0-3, p[1] in lanes 4-7,
// the halves of a chunk whose columns lie in two blocks.
QV_BYTE_TARGET inline __m256 halves(const float* p) {
    const __m128 two = _mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p)));
    return _mm256_permutevar8x32_ps(_mm256_castps128_ps256(two), _mm256_setr_epi32(0, 0, 0, 0, 1, 1, 1, 1));
}

// The chunk's products with one level of the copy, summed exactly in integers, as floats
// scaled by the level's steps.
QV_BYTE_TARGET inline __m256 levelProducts(__m256i low, __m256i high, const ByteLevel& level, std::int64_t c) {
    const __m256i even = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(level.even.data() + c * 32));
    const __m256i odd = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(level.odd.data() + c * 32));
    const __m256i dots = _mm256_dpbusd_avx_epi32(_mm256_dpbusd_avx_epi32(_mm256_setzero_si256(), low, even), high, odd);
    return _mm256_mul_ps(_mm256_cvtepi32_ps(dots), halves(level.steps.data() + 2 * c));
}

// Rows r ..< r + Rows, each with the arithmetic of a row alone: per chunk, the products with
// both levels of the copy, scaled by the group's scale. With groups of kByteBlock columns a
// chunk spans two groups, one per half of the register.
template <bool TwoGroupsPerChunk, int Rows>
QV_BYTE_TARGET inline void byteRowBlock(const QuantizedMatrix& m, const ByteVector& x, const float* sums,
                                        std::int64_t r, float* y) {
    constexpr int kPrefetchRows = 4;
    const std::int64_t groups = m.groupsPerRow(), chunks = m.cols / kChunkColumns, rowBytes = m.cols / 2;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(m.packed.data<std::uint32_t>()) + r * rowBytes;
    const float* scales = m.scales.data<float>() + r * groups;
    const float* offsets = m.biases.data<float>() + r * groups;
    const __m256i nibble = _mm256_set1_epi8(0x0f);
    __m256 total[Rows];
    for (int k = 0; k < Rows; ++k) total[k] = _mm256_setzero_ps();
    for (std::int64_t c = 0; c < chunks; ++c) {
        _Pragma("GCC unroll 4")
        for (int k = 0; k < Rows; ++k) {
            const std::uint8_t* chunk = bytes + k * rowBytes + c * 32;
            _mm_prefetch(reinterpret_cast<const char*>(chunk + kPrefetchRows * rowBytes), _MM_HINT_T0);
            const __m256i packed = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(chunk));
            const __m256i low = _mm256_and_si256(packed, nibble);
            const __m256i high = _mm256_and_si256(_mm256_srli_epi16(packed, 4), nibble);
            const __m256 products =
                _mm256_add_ps(levelProducts(low, high, x.coarse, c), levelProducts(low, high, x.fine, c));
            const __m256 scale = TwoGroupsPerChunk ? halves(scales + k * groups + 2 * c)
                                                   : _mm256_broadcast_ss(scales + k * groups + c * kChunkColumns / m.groupSize);
            total[k] = _mm256_fmadd_ps(products, scale, total[k]);
        }
    }
    for (int k = 0; k < Rows; ++k) {
        float offsetShare = 0;
        for (std::int64_t g = 0; g < groups; ++g) offsetShare = std::fma(offsets[k * groups + g], sums[g], offsetShare);
        y[k] = horizontalSum(total[k]) + offsetShare;
    }
}

template <bool TwoGroupsPerChunk>
QV_BYTE_TARGET void byteRowRange(const QuantizedMatrix& m, const ByteVector& x, const float* sums, std::int64_t r0,
                                 std::int64_t r1, float* y) {
    std::int64_t r = r0;
    for (; r + 4 <= r1; r += 4) byteRowBlock<TwoGroupsPerChunk, 4>(m, x, sums, r, y + (r - r0));
    for (; r < r1; ++r) byteRowBlock<TwoGroupsPerChunk, 1>(m, x, sums, r, y + (r - r0));
}

#endif

const bool kHaveByteProducts = cpu::hasAVXVNNI();

}  // namespace

bool byteProductsAvailable(const QuantizedMatrix& m) {
    return kHaveByteProducts && m.bits == 4 && m.groupSize % kByteBlock == 0 && m.cols % kChunkColumns == 0;
}

ByteVector byteCopy(const float* x, std::int64_t cols) {
    if (cols % kChunkColumns != 0)
        throw std::invalid_argument("A byte copy takes whole chunks of 64 columns, not " + std::to_string(cols));
    std::vector<double> rest(x, x + cols);
    ByteVector copy;
    roundIntoLevel(rest, copy.coarse);
    roundIntoLevel(rest, copy.fine);
    double squares = 0;
    for (double r : rest) squares += r * r;
    // The squares' and the root's own rounding, far below this margin.
    copy.error = std::nextafter(float(std::sqrt(squares) * (1 + 0x1p-30)), INFINITY);
    return copy;
}

void quantizedRowsAgainstBytes(const QuantizedMatrix& m, const ByteVector& x, const float* sums, std::int64_t r0,
                               std::int64_t r1, float* y) {
    if (!byteProductsAvailable(m))
        throw std::logic_error("Byte products are not available for this matrix on this machine");
#ifdef QV_MODEL_HAS_BYTE_PRODUCT_BUILD
    if (m.groupSize == kByteBlock)
        byteRowRange<true>(m, x, sums, r0, r1, y);
    else
        byteRowRange<false>(m, x, sums, r0, r1, y);
#endif
}

}  // namespace qv::model::kernels
