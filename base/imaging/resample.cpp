#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "base/imaging/alpha_math.h"
#include "base/imaging/image_codec.h"

namespace qv {

namespace {

struct Tap {
    std::int64_t start = 0;
    std::vector<float> weights;
};

double keysCubic(double t) {
    if (t < 1.0)
        return ((1.5 * t - 2.5) * t) * t + 1.0;
    if (t < 2.0)
        return ((-0.5 * t + 2.5) * t - 4.0) * t + 2.0;
    return 0.0;
}

double triangle(double t) {
    return 1.0 - t >= 0.0 ? 1.0 - t : 0.0;
}

std::vector<Tap> buildResampleTaps(std::int64_t inLen, std::int64_t outLen, bool bicubic) {
    const double scale = static_cast<double>(inLen) / static_cast<double>(outLen);
    const double filterScale = std::max(scale, 1.0);
    const double support = filterScale * (bicubic ? 2.0 : 1.0);
    std::vector<Tap> taps(static_cast<std::size_t>(outLen));
    for (std::int64_t i = 0; i < outLen; ++i) {
        const double centre = scale * (static_cast<double>(i) + 0.5);
        const double lo = bicubic ? std::floor(centre - support + 0.5) : std::floor(centre - support);
        const double hi = bicubic ? std::floor(centre + support + 0.5) : std::ceil(centre + support);
        const std::int64_t start = std::max<std::int64_t>(static_cast<std::int64_t>(lo), 0);
        const std::int64_t end = std::min<std::int64_t>(static_cast<std::int64_t>(hi), inLen);
        Tap& tap = taps[static_cast<std::size_t>(i)];
        tap.start = start;
        double sum = 0.0;
        for (std::int64_t x = start; x < end; ++x) {
            const double t = std::fabs((static_cast<double>(x) + 0.5 - centre) / filterScale);
            const double k = bicubic ? keysCubic(t) : triangle(t);
            tap.weights.push_back(static_cast<float>(k));
            sum += k;
        }
        if (sum > 0.0) {
            const auto reciprocal = static_cast<float>(1.0 / sum);
            for (float& w : tap.weights) w *= reciprocal;
        } else if (!tap.weights.empty()) {
            tap.weights.front() = 1.0f;
        }
    }
    return taps;
}

// One pixel's four channels as one value; GCC and Clang do its arithmetic lane by
// lane in a vector register, so each channel gets what scalar code would give it.
typedef float Float4 __attribute__((vector_size(16)));

Float4 loadPixel(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Nearest byte, halves to even. Adding 1.5 * 2^23 leaves no fraction bits, so the
// addition itself rounds (to even, the default mode) and takes the same instructions
// at any vector width.
std::uint8_t roundToByte(float v) {
    constexpr float kRoundingShift = 12582912.0f;
    const float clamped = std::clamp(v, 0.0f, 255.0f);
    return static_cast<std::uint8_t>((clamped + kRoundingShift) - kRoundingShift);
}

std::vector<std::uint8_t> separableResample(const std::vector<std::uint8_t>& premul, std::int64_t srcW,
                                            std::int64_t srcH, std::int64_t dstW, std::int64_t dstH,
                                            bool bicubic) {
    const std::vector<Tap> horizontal = buildResampleTaps(srcW, dstW, bicubic);
    const std::vector<Tap> vertical = buildResampleTaps(srcH, dstH, bicubic);

    // Horizontally resampled rows are made when the vertical pass first needs them and
    // kept in a ring as long as it may still need them: the rows an output row reads
    // are consecutive and move down monotonically, so no row is made twice and the
    // full srcH x dstW float image is never held.
    std::size_t ringRows = 1;
    for (const Tap& tap : vertical) ringRows = std::max(ringRows, tap.weights.size());
    const std::size_t rowFloats = static_cast<std::size_t>(dstW * 4);
    std::vector<float> ring(ringRows * rowFloats);
    std::vector<std::int64_t> ringRow(ringRows, -1);
    std::vector<float> sourceRow(static_cast<std::size_t>(srcW * 4));
    auto intermediateRow = [&](std::int64_t r) -> const float* {
        const std::size_t slot = static_cast<std::size_t>(r) % ringRows;
        float* rowOut = ring.data() + slot * rowFloats;
        if (ringRow[slot] == r)
            return rowOut;
        ringRow[slot] = r;
        const std::uint8_t* row = premul.data() + r * srcW * 4;
        for (std::size_t i = 0; i < sourceRow.size(); ++i) sourceRow[i] = static_cast<float>(row[i]);
        // The four channels of a pixel are weighted together, as one vector.
        for (std::int64_t j = 0; j < dstW; ++j) {
            const Tap& tap = horizontal[static_cast<std::size_t>(j)];
            Float4 sum = {0.0f, 0.0f, 0.0f, 0.0f};
            const float* first = sourceRow.data() + tap.start * 4;
            for (std::size_t k = 0; k < tap.weights.size(); ++k) {
                const float w = tap.weights[k];
                if (w != 0.0f)
                    sum += loadPixel(first + k * 4) * w;
            }
            float* out = rowOut + j * 4;
            for (int c = 0; c < 4; ++c) out[c] = bicubic ? static_cast<float>(roundToByte(sum[c])) : sum[c];
        }
        return rowOut;
    };

    // Each output row sums whole intermediate rows, one tap at a time, so the inner
    // loop runs over contiguous floats; every value still adds its taps in order.
    std::vector<std::uint8_t> result(static_cast<std::size_t>(dstW * dstH * 4));
    std::vector<float> sums(rowFloats);
    for (std::int64_t i = 0; i < dstH; ++i) {
        const Tap& tap = vertical[static_cast<std::size_t>(i)];
        std::fill(sums.begin(), sums.end(), 0.0f);
        for (std::size_t k = 0; k < tap.weights.size(); ++k) {
            const float w = tap.weights[k];
            if (w == 0.0f)
                continue;
            const float* __restrict p = intermediateRow(tap.start + static_cast<std::int64_t>(k));
            float* __restrict acc = sums.data();
            for (std::size_t x = 0; x < rowFloats; ++x) acc[x] += p[x] * w;
        }
        std::uint8_t* out = result.data() + static_cast<std::size_t>(i * dstW * 4);
        for (std::size_t x = 0; x < rowFloats; ++x) out[x] = roundToByte(sums[x]);
    }
    return result;
}

}  // namespace

RGBAImage ImageCodec::resizeRGBA(const RGBAImage& image, std::int64_t toWidth, std::int64_t height,
                                 bool bicubic) {
    const std::int64_t dstW = std::max<std::int64_t>(toWidth, 1);
    const std::int64_t dstH = std::max<std::int64_t>(height, 1);
    if (image.width == dstW && image.height == dstH)
        return image;
    RGBAImage out;
    out.pixels = separableResample(premultiply(image), image.width, image.height, dstW, dstH, bicubic);
    out.width = dstW;
    out.height = dstH;
    unpremultiplyInPlace(out.pixels, dstW * dstH);
    return out;
}

}  // namespace qv
