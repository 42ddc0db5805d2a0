#include "engine/pipeline/image_filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "engine/pipeline/vector_clones.h"

namespace qv::ImageFilters {
namespace {

// Contributions of source samples to one output sample along one axis.
struct Taps {
    std::int64_t first = 0;
    std::vector<float> weights;
};

double lanczos3(double x) {
    x = std::abs(x);
    if (x < 1e-9)
        return 1.0;
    if (x >= 3.0)
        return 0.0;
    const double px = std::numbers::pi * x;
    return 3.0 * std::sin(px) * std::sin(px / 3.0) / (px * px);
}

// Weights for every output index; taps that fall outside the source are folded onto
// the nearest edge sample, which is edge extension.
std::vector<Taps> resamplingTaps(std::int64_t sourceSize, std::int64_t targetSize) {
    const double scale = double(targetSize) / double(sourceSize);
    const double stretch = scale < 1.0 ? 1.0 / scale : 1.0;
    const double support = 3.0 * stretch;
    std::vector<Taps> all(static_cast<std::size_t>(targetSize));
    for (std::int64_t i = 0; i < targetSize; ++i) {
        const double centre = (double(i) + 0.5) / scale - 0.5;
        const std::int64_t lo = std::int64_t(std::floor(centre - support)) + 1;
        const std::int64_t hi = std::int64_t(std::ceil(centre + support)) - 1;
        const std::int64_t first = std::clamp<std::int64_t>(lo, 0, sourceSize - 1);
        const std::int64_t last = std::clamp<std::int64_t>(hi, 0, sourceSize - 1);
        std::vector<double> weights(std::size_t(last - first + 1), 0.0);
        double sum = 0;
        for (std::int64_t s = lo; s <= hi; ++s) {
            const double w = lanczos3((double(s) - centre) / stretch);
            weights[std::size_t(std::clamp(s, first, last) - first)] += w;
            sum += w;
        }
        Taps& taps = all[std::size_t(i)];
        taps.first = first;
        taps.weights.resize(weights.size());
        for (std::size_t k = 0; k < weights.size(); ++k)
            taps.weights[k] = float(sum != 0 ? weights[k] / sum : 0);
    }
    return all;
}

std::uint8_t toByte(float v) {
    return std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

// A copy of a one-channel row widened by `radius` repeated border values on each side.
void padRow(const float* row, std::int64_t width, std::int64_t radius, std::vector<float>& out) {
    const std::size_t values = std::size_t(width), margin = std::size_t(radius);
    out.resize(values + 2 * margin);
    std::copy(row, row + values, out.begin() + std::ptrdiff_t(margin));
    repeatRowEnds(out.data() + margin, values, 1, margin);
}

// Eight floats handled as one; GCC and Clang map them onto the machine's vector
// registers (two of them where a register holds four) and do the arithmetic lane by
// lane, so a lane gives what the scalar code would.
typedef float Float8 __attribute__((vector_size(32)));

// Vectors go by reference: passing one of AVX width by value would make the calling
// convention differ between the two compilations of the callers.
[[gnu::always_inline]] inline void loadValues(Float8& v, const float* p) {
    std::memcpy(&v, p, sizeof v);
}
[[gnu::always_inline]] inline void loadValues(float& v, const float* p) {
    v = *p;
}
[[gnu::always_inline]] inline void storeValues(float* p, const Float8& v) {
    std::memcpy(p, &v, sizeof v);
}
[[gnu::always_inline]] inline void storeValues(float* p, const float& v) {
    *p = v;
}

// K groups of V at `out` of a symmetric blur: half[0] times the centre values plus,
// for each distance d, half[d] times the sum of the two values d away. `side(k)` is the
// first value of the block k taps away (k from -radius to radius). Adding each pair
// before weighting it halves the products; the sums stay in registers across the taps.
template <class V, std::size_t K, class Side>
[[gnu::always_inline]] inline void symmetricBlock(const SymmetricTaps& half, Side side, float* out) {
    constexpr std::size_t lanes = sizeof(V) / sizeof(float);
    V sums[K], a, b;
    const float* centre = side(0);
    for (std::size_t k = 0; k < K; ++k) {
        loadValues(a, centre + k * lanes);
        sums[k] = half[0] * a;
    }
    for (std::ptrdiff_t d = 1; d <= std::ptrdiff_t(kSymmetricRadius); ++d) {
        const float tap = half[std::size_t(d)];
        const float* before = side(-d);
        const float* after = side(d);
        for (std::size_t k = 0; k < K; ++k) {
            loadValues(a, before + k * lanes);
            loadValues(b, after + k * lanes);
            sums[k] += tap * (a + b);
        }
    }
    for (std::size_t k = 0; k < K; ++k) storeValues(out + k * lanes, sums[k]);
}

// `values` outputs of a symmetric blur, 32 at a time; `side(i, k)` is value i of the
// source k taps away. Inlined into each entry point, so it is compiled with it.
template <class Side>
[[gnu::always_inline]] inline void blurSymmetric(std::size_t values, const SymmetricTaps& half, float* out,
                                                 Side side) {
    constexpr std::size_t kGroups = 4, kBlock = kGroups * sizeof(Float8) / sizeof(float);
    std::size_t i = 0;
    for (; i + kBlock <= values; i += kBlock)
        symmetricBlock<Float8, kGroups>(half, [&](std::ptrdiff_t k) { return side(i, k); }, out + i);
    for (; i < values; ++i) symmetricBlock<float, 1>(half, [&](std::ptrdiff_t k) { return side(i, k); }, out + i);
}

}  // namespace

std::vector<std::uint8_t> resampleRGBA8(std::span<const std::uint8_t> source, std::int64_t width,
                                        std::int64_t height, std::int64_t targetWidth,
                                        std::int64_t targetHeight) {
    if (width == targetWidth && height == targetHeight) {
        return {source.begin(), source.begin() + width * height * 4};
    }
    const auto columnTaps = resamplingTaps(width, targetWidth);
    const auto rowTaps = resamplingTaps(height, targetHeight);
    const std::size_t rowStride = std::size_t(targetWidth) * 4;

    // Horizontal pass into floats, one source row at a time.
    std::vector<float> horizontal(std::size_t(height) * rowStride);
    for (std::int64_t y = 0; y < height; ++y) {
        const std::uint8_t* in = source.data() + y * width * 4;
        float* out = horizontal.data() + std::size_t(y) * rowStride;
        for (std::int64_t x = 0; x < targetWidth; ++x) {
            const Taps& taps = columnTaps[std::size_t(x)];
            float acc[4] = {0, 0, 0, 0};
            for (std::size_t k = 0; k < taps.weights.size(); ++k) {
                const std::uint8_t* px = in + (taps.first + std::int64_t(k)) * 4;
                for (int c = 0; c < 4; ++c) acc[c] += taps.weights[k] * float(px[c]);
            }
            for (int c = 0; c < 4; ++c) out[x * 4 + c] = acc[c];
        }
    }

    // Vertical pass: whole rows are accumulated, which keeps reads contiguous.
    std::vector<std::uint8_t> result(std::size_t(targetHeight) * rowStride);
    std::vector<float> acc(rowStride);
    for (std::int64_t y = 0; y < targetHeight; ++y) {
        const Taps& taps = rowTaps[std::size_t(y)];
        std::fill(acc.begin(), acc.end(), 0.0f);
        for (std::size_t k = 0; k < taps.weights.size(); ++k) {
            const float w = taps.weights[k];
            const float* in = horizontal.data() + std::size_t(taps.first + std::int64_t(k)) * rowStride;
            for (std::size_t i = 0; i < rowStride; ++i) acc[i] += w * in[i];
        }
        std::uint8_t* out = result.data() + std::size_t(y) * rowStride;
        for (std::size_t i = 0; i < rowStride; ++i) out[i] = toByte(acc[i]);
    }
    return result;
}

std::vector<std::uint8_t> boxBlur3x3RGBA8(std::span<const std::uint8_t> source, std::int64_t width,
                                          std::int64_t height) {
    const std::size_t stride = std::size_t(width) * 4;
    // Horizontal sums of three, then vertical sums of three of those.
    std::vector<std::uint16_t> rowSums(std::size_t(height) * stride);
    for (std::int64_t y = 0; y < height; ++y) {
        const std::uint8_t* in = source.data() + std::size_t(y) * stride;
        std::uint16_t* out = rowSums.data() + std::size_t(y) * stride;
        for (std::int64_t x = 0; x < width; ++x) {
            const std::int64_t l = std::max<std::int64_t>(x - 1, 0), r = std::min(x + 1, width - 1);
            for (int c = 0; c < 4; ++c)
                out[x * 4 + c] = std::uint16_t(in[l * 4 + c] + in[x * 4 + c] + in[r * 4 + c]);
        }
    }
    std::vector<std::uint8_t> result(std::size_t(height) * stride);
    for (std::int64_t y = 0; y < height; ++y) {
        const std::uint16_t* t = rowSums.data() + std::size_t(std::max<std::int64_t>(y - 1, 0)) * stride;
        const std::uint16_t* m = rowSums.data() + std::size_t(y) * stride;
        const std::uint16_t* b = rowSums.data() + std::size_t(std::min(y + 1, height - 1)) * stride;
        std::uint8_t* out = result.data() + std::size_t(y) * stride;
        for (std::size_t i = 0; i < stride; ++i) out[i] = std::uint8_t((t[i] + m[i] + b[i] + 4) / 9);
    }
    return result;
}

void repeatRowEnds(float* row, std::size_t values, std::size_t channels, std::size_t radius) {
    const std::size_t margin = radius * channels;
    for (std::size_t i = 0; i < margin; ++i) {
        row[i - margin] = row[i % channels];
        row[values + i] = row[values - channels + i % channels];
    }
}

QV_VECTOR_CLONES
void blurRowSymmetric(const float* paddedRow, std::size_t values, std::size_t channels, const SymmetricTaps& half,
                      float* out) {
    const std::ptrdiff_t step = std::ptrdiff_t(channels);
    blurSymmetric(values, half, out, [paddedRow, step](std::size_t i, std::ptrdiff_t k) {
        return paddedRow + std::ptrdiff_t(i) + k * step;
    });
}

QV_VECTOR_CLONES
void blurRowsSymmetric(const float* const* rows, std::size_t values, const SymmetricTaps& half, float* out) {
    const float* const* centre = rows + kSymmetricRadius;
    blurSymmetric(values, half, out, [centre](std::size_t i, std::ptrdiff_t k) { return centre[k] + i; });
}

std::vector<float> sobelMagnitude(std::span<const float> plane, std::int64_t width, std::int64_t height) {
    const std::size_t w = std::size_t(width);
    std::vector<float> result(plane.size());
    std::vector<float> top, mid, bottom;
    for (std::int64_t y = 0; y < height; ++y) {
        padRow(plane.data() + std::size_t(std::max<std::int64_t>(y - 1, 0)) * w, width, 1, top);
        padRow(plane.data() + std::size_t(y) * w, width, 1, mid);
        padRow(plane.data() + std::size_t(std::min(y + 1, height - 1)) * w, width, 1, bottom);
        sobelMagnitudeRow(top.data(), mid.data(), bottom.data(), width, result.data() + std::size_t(y) * w);
    }
    return result;
}

QV_VECTOR_CLONES
void sobelMagnitudeRow(const float* paddedTop, const float* paddedMid, const float* paddedBottom,
                       std::int64_t width, float* out) {
    const float* __restrict top = paddedTop;
    const float* __restrict mid = paddedMid;
    const float* __restrict bottom = paddedBottom;
    for (std::size_t x = 0, w = std::size_t(width); x < w; ++x) {
        // Padded index x is the left neighbour, x + 2 the right one.
        const float gx = (top[x + 2] + 2 * mid[x + 2] + bottom[x + 2]) - (top[x] + 2 * mid[x] + bottom[x]);
        const float gy = (bottom[x] + 2 * bottom[x + 1] + bottom[x + 2]) - (top[x] + 2 * top[x + 1] + top[x + 2]);
        out[x] = std::sqrt(gx * gx + gy * gy);
    }
}

}  // namespace qv::ImageFilters
