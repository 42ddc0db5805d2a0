/*
 * Implements the pipeline's filters over contiguous rows, repeating border samples at every edge.
 * Resampling precomputes per-axis Taps with resamplingTaps, runs a horizontal pass into a float
 * buffer, then a vertical pass over whole rows that rounds back to bytes. The box blur sums three
 * pixels across, then three rows down, in 16-bit integers. blurRow and the Sobel functions share
 * padRow, which widens a row with repeated edge values so that their inner loops need no bounds
 * checks.
 */
#include "core/pipeline/image_filters.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace qv::ImageFilters {
namespace {

// Contributions of source samples to one output sample along one axis.
struct Taps {
    // Source index of weights[0]; the taps cover consecutive source samples from there.
    std::int64_t first = 0;
    std::vector<float> weights;
};

// Three-lobe windowed sinc, sinc(x) times sinc(x/3) with the pi factors written out; near 0 it
// returns 1 to avoid dividing by zero, and from 3 on it is 0.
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
    // Example: 100 source samples to 25 gives scale 0.25, stretch 4 and support 12, so each output
    // weighs about 24 source samples and the kernel low-passes; enlarging keeps stretch 1 and
    // support 3.
    const double scale = double(targetSize) / double(sourceSize);
    const double stretch = scale < 1.0 ? 1.0 / scale : 1.0;
    const double support = 3.0 * stretch;
    std::vector<Taps> all(static_cast<std::size_t>(targetSize));
    for (std::int64_t i = 0; i < targetSize; ++i) {
        // Source coordinate of output centre i in pixel-centre terms: at scale 0.25, output 0 maps
        // to 0.5 / 0.25 - 0.5 = 1.5.
        const double centre = (double(i) + 0.5) / scale - 0.5;
        // lo and hi are the integers strictly inside (centre - support, centre + support); centre
        // 1.5 with support 12 gives -10 to 13.
        const std::int64_t lo = std::int64_t(std::floor(centre - support)) + 1;
        const std::int64_t hi = std::int64_t(std::ceil(centre + support)) - 1;
        const std::int64_t first = std::clamp<std::int64_t>(lo, 0, sourceSize - 1);
        const std::int64_t last = std::clamp<std::int64_t>(hi, 0, sourceSize - 1);
        std::vector<double> weights(std::size_t(last - first + 1), 0.0);
        double sum = 0;
        for (std::int64_t s = lo; s <= hi; ++s) {
            const double w = lanczos3((double(s) - centre) / stretch);
            // An out-of-range s clamps onto first or last and adds its weight to that edge sample;
            // with centre 1.5, taps -10 to -1 all land on sample 0.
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
    // Rounds to nearest, then clamps, because negative Lanczos lobes can push results below 0 or
    // above 255.
    return std::uint8_t(std::clamp(std::lround(v), 0L, 255L));
}

// One row of `channels` interleaved values per pixel, widened by `radius` repeated
// border pixels on each side.
void padRow(const float* row, std::int64_t width, std::int64_t radius, std::vector<float>& out,
            std::size_t channels = 1) {
    const std::size_t values = std::size_t(width) * channels, margin = std::size_t(radius) * channels;
    out.resize(values + 2 * margin);
    // Margin value i copies channel i % channels of the first pixel on the left and of the last
    // pixel on the right, so each channel is extended with its own value.
    for (std::size_t i = 0; i < margin; ++i) {
        out[i] = row[i % channels];
        out[margin + values + i] = row[values - channels + i % channels];
    }
    std::copy(row, row + values, out.begin() + std::ptrdiff_t(margin));
}

// Values [i0, i0 + N) of a row blur, the sums kept in registers across the taps.
// Value i of pixel x sees value i + k * channels of the padded row under tap k: the
// same channel k pixels further on, so the reads stay contiguous.
template <std::size_t N>
void blurBlock(const float* padded, std::size_t channels, std::span<const float> taps, std::size_t i0,
               float* out) {
    float sums[N] = {};
    for (std::size_t k = 0; k < taps.size(); ++k) {
        const float tap = taps[k];
        const float* __restrict src = padded + k * channels + i0;
        for (std::size_t j = 0; j < N; ++j) sums[j] += tap * src[j];
    }
    for (std::size_t j = 0; j < N; ++j) out[i0 + j] = sums[j];
}

}  // namespace

std::vector<std::uint8_t> resampleRGBA8(std::span<const std::uint8_t> source, std::int64_t width,
                                        std::int64_t height, std::int64_t targetWidth,
                                        std::int64_t targetHeight) {
    // Equal sizes return a plain copy of the first width * height * 4 bytes with no filtering.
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
                // taps.first + k stays inside [0, width) because resamplingTaps clamped both ends
                // of the range.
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
            // Each tap adds a whole weighted row of the horizontal result, so the inner loop runs
            // over rowStride contiguous floats.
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
            // l and r clamp to the row ends, so a border pixel counts twice in its own sum.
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
        // Adding 4 rounds the division by 9 to nearest: a total of 13 gives (13 + 4) / 9 = 1, a
        // total of 14 gives 2.
        for (std::size_t i = 0; i < stride; ++i) out[i] = std::uint8_t((t[i] + m[i] + b[i] + 4) / 9);
    }
    return result;
}

void blurRow(std::span<const float> row, std::size_t channels, std::span<const float> taps,
             std::span<float> out, std::vector<float>& padded) {
    const std::size_t values = row.size();
    // The radius is taps.size() / 2, so odd tap counts centre the kernel: 11 taps repeat 5 border
    // pixels on each side. row.size() is taken as a whole number of pixels.
    padRow(row.data(), std::int64_t(values / channels), std::int64_t(taps.size()) / 2, padded, channels);
    constexpr std::size_t kBlock = 16;
    std::size_t i = 0;
    // Full blocks of 16 values keep 16 sums in registers; the leftover values go through the same
    // kernel one at a time.
    for (; i + kBlock <= values; i += kBlock) blurBlock<kBlock>(padded.data(), channels, taps, i, out.data());
    for (; i < values; ++i) blurBlock<1>(padded.data(), channels, taps, i, out.data());
}

std::vector<float> sobelMagnitude(std::span<const float> plane, std::int64_t width, std::int64_t height) {
    const std::size_t w = std::size_t(width);
    std::vector<float> result(plane.size());
    std::vector<float> top, mid, bottom;
    for (std::int64_t y = 0; y < height; ++y) {
        // The neighbour rows clamp to the plane, so the first and last rows act as their own
        // neighbours.
        padRow(plane.data() + std::size_t(std::max<std::int64_t>(y - 1, 0)) * w, width, 1, top);
        padRow(plane.data() + std::size_t(y) * w, width, 1, mid);
        padRow(plane.data() + std::size_t(std::min(y + 1, height - 1)) * w, width, 1, bottom);
        sobelMagnitudeRow(top.data(), mid.data(), bottom.data(), width, result.data() + std::size_t(y) * w);
    }
    return result;
}

void sobelMagnitudeRow(const float* paddedTop, const float* paddedMid, const float* paddedBottom,
                       std::int64_t width, float* out) {
    const float* __restrict top = paddedTop;
    const float* __restrict mid = paddedMid;
    const float* __restrict bottom = paddedBottom;
    for (std::size_t x = 0, w = std::size_t(width); x < w; ++x) {
        // Padded index x is the left neighbour, x + 2 the right one.
        const float gx = (top[x + 2] + 2 * mid[x + 2] + bottom[x + 2]) - (top[x] + 2 * mid[x] + bottom[x]);
        // Padded index x + 1 is the pixel itself, so gy weights the three columns 1, 2, 1.
        const float gy = (bottom[x] + 2 * bottom[x + 1] + bottom[x + 2]) - (top[x] + 2 * top[x + 1] + top[x + 2]);
        out[x] = std::sqrt(gx * gx + gy * gy);
    }
}

}  // namespace qv::ImageFilters
