/*
 * Resizes each [height, width] plane of a 4-D map with bicubic weights, running one parallel task
 * per output row of each plane. For every output pixel it finds the source position, collects the
 * taps inside the filter's support clipped to the source, and sums products of a row weight and a
 * column weight. The sum is then divided by the total weight. planAxis decides per axis how far
 * antialiasing widens the filter, and tapWeight picks the matching cubic parameter.
 */
#include "model/vision/bicubic.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include "model/tensor/thread_pool.h"

namespace qv::model {
namespace {

constexpr float kPlainA = -0.75f;
constexpr float kAntialiasA = -0.5f;
// Half-width of the cubic filter in source pixels before any widening.
constexpr float kSupport = 2.0f;
// Below this total weight a pixel keeps its unnormalised sum instead of dividing by ~0.
constexpr float kMinWeight = 1e-8f;

struct AxisPlan {
    float filterScale = 1.0f;
    float support = kSupport;
};

// Downscaling 64 to 32 gives scale 0.5, filter scale 2 and support 4. Upscaling, or running
// without antialiasing, keeps filter scale 1 and support 2.
AxisPlan planAxis(std::int64_t in, std::int64_t out, bool antialias) {
    const float scale = float(out) / float(in);
    AxisPlan plan;
    if (antialias) {
        plan.filterScale = scale < 1.0f ? 1.0f / scale : 1.0f;
        plan.support = kSupport * plan.filterScale;
    }
    return plan;
}

float sourcePosition(std::int64_t o, std::int64_t in, std::int64_t out, bool alignCorners) {
    // With aligned corners the ends map onto the ends: 8 outputs over 4 inputs put output 7 at 3.
    // Otherwise pixel centres are matched, so output 0 lands at 0.5/8·4 − 0.5 = −0.25.
    if (alignCorners)
        return float(o) * float(in - 1) / float(out - 1);
    return (float(o) + 0.5f) / float(out) * float(in) - 0.5f;
}

float tapWeight(float distance, const AxisPlan& plan, bool antialias) {
    return antialias ? cubicWeight(distance / plan.filterScale, kAntialiasA) : cubicWeight(distance, kPlainA);
}

}  // namespace

float cubicWeight(float x, float a) {
    const float t = std::fabs(x);
    if (t <= 1.0f)
        return (a + 2.0f) * t * t * t - (a + 3.0f) * t * t + 1.0f;
    if (t < 2.0f)
        return a * t * t * t - 5.0f * a * t * t + 8.0f * a * t - 4.0f * a;
    return 0.0f;
}

Tensor bicubicInterpolate(const Tensor& input, std::int64_t outH, std::int64_t outW, bool alignCorners,
                          bool antialias) {
    if (input.rank() != 4)
        throw std::invalid_argument("bicubicInterpolate expects [B, C, H, W], got " +
                                    shapeText(input.shape()));
    const std::int64_t planes = input.dim(0) * input.dim(1), inH = input.dim(2), inW = input.dim(3);
    for (std::int64_t d : {input.dim(0), input.dim(1), inH, inW, outH, outW})
        if (d > std::numeric_limits<std::int32_t>::max())
            throw std::invalid_argument("bicubicInterpolate: a dimension exceeds 32 bits");
    if (inH <= 0 || inW <= 0 || outH <= 0 || outW <= 0)
        throw std::invalid_argument("bicubicInterpolate needs non-empty input and output sizes");
    const Tensor source = input.dtype() == DType::F32 ? input : input.toFloat32();
    Tensor result = Tensor::floats({input.dim(0), input.dim(1), outH, outW});
    // Aligned corners need at least two outputs on each axis, because sourcePosition divides by
    // out − 1.
    const bool corners = alignCorners && outW > 1 && outH > 1;
    const AxisPlan rowsPlan = planAxis(inH, outH, antialias), colsPlan = planAxis(inW, outW, antialias);
    const float* in = source.data<float>();
    float* out = result.mutableData<float>();
    // Each task writes only its own output row, so the tasks need no locking.
    ThreadPool::shared().parallelFor(planes * outH, [&](std::int64_t task) {
        const std::int64_t plane = task / outH, yo = task % outH;
        const float yIn = sourcePosition(yo, inH, outH, corners);
        // Taps cover every y with yIn − support < y ≤ yIn + support, clipped to the image. For
        // example, yIn 3.5 with support 2 gives rows 2 to 5.
        const std::int64_t y0 =
            std::max<std::int64_t>(0, std::int64_t(std::floor(yIn - rowsPlan.support)) + 1);
        const std::int64_t y1 =
            std::min<std::int64_t>(inH, std::int64_t(std::floor(yIn + rowsPlan.support)) + 1);
        for (std::int64_t xo = 0; xo < outW; ++xo) {
            const float xIn = sourcePosition(xo, inW, outW, corners);
            const std::int64_t x0 =
                std::max<std::int64_t>(0, std::int64_t(std::floor(xIn - colsPlan.support)) + 1);
            const std::int64_t x1 =
                std::min<std::int64_t>(inW, std::int64_t(std::floor(xIn + colsPlan.support)) + 1);
            float sum = 0, weights = 0;
            for (std::int64_t y = y0; y < y1; ++y) {
                const float wy = tapWeight(float(y) - yIn, rowsPlan, antialias);
                for (std::int64_t x = x0; x < x1; ++x) {
                    const float w = wy * tapWeight(float(x) - xIn, colsPlan, antialias);
                    sum += in[(plane * inH + y) * inW + x] * w;
                    weights += w;
                }
            }
            // Dividing by the summed weights renormalises after clipping at the edges and cancels
            // the widened filter's larger area.
            out[(plane * outH + yo) * outW + xo] = weights > kMinWeight ? sum / weights : sum;
        }
    });
    // BF16 input gets its result converted back to BF16; any type other than F32 and BF16 ends in
    // an exception.
    if (input.dtype() == DType::BF16)
        return result.toBFloat16();
    if (input.dtype() != DType::F32)
        throw std::invalid_argument("bicubicInterpolate: unsupported element type");
    return result;
}

}  // namespace qv::model
