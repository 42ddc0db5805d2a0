/*
 * Implements conv2d as im2col followed by a matrix product. Each output pixel's kh·kw·in input
 * patch becomes one row, and multiplyTransposed multiplies it by the flattened weight, writing
 * outC values per pixel into the channels-last result. A 1×1 kernel with stride 1 and no padding
 * skips the gathering, because each input pixel is already its own patch. Other geometries gather
 * up to kPatchRowsPerPass pixels at a time into a reused buffer that is zero-filled, so padded
 * positions add nothing.
 */
#include "model/nn/conv2d.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace qv::model {
namespace {

// Output pixels whose patches are gathered at a time: bounds the patch matrix to
// 1024 × kh·kw·in floats (9 MB for a 3×3 kernel over 256 channels).
constexpr std::int64_t kPatchRowsPerPass = 1024;

}  // namespace

Tensor conv2d(const Tensor& input, const WeightMatrix& weight, const float* bias, const Conv2dGeometry& g) {
    if (input.rank() != 4 || input.dtype() != DType::F32)
        throw std::invalid_argument("conv2d expects a [B, H, W, C] F32 input, got " +
                                    shapeText(input.shape()));
    const std::int64_t batch = input.dim(0), height = input.dim(1), width = input.dim(2),
                       channels = input.dim(3);
    const std::int64_t patch = g.kernel * g.kernel * channels;
    // The weight's columns must equal kh·kw·channels; the message divides back to the weight's
    // channel count, so 2304 columns with a 3×3 kernel report 256.
    if (weight.cols() != patch)
        throw std::invalid_argument("conv2d weight expects " +
                                    std::to_string(weight.cols() / (g.kernel * g.kernel)) +
                                    " input channels, got " + std::to_string(channels));
    // Height 64, padding 1, kernel 3 and stride 2 give (64+2−3)/2+1 = 32 output rows.
    const std::int64_t outH = (height + 2 * g.padding - g.kernel) / g.stride + 1;
    const std::int64_t outW = (width + 2 * g.padding - g.kernel) / g.stride + 1;
    if (outH <= 0 || outW <= 0)
        throw std::invalid_argument("conv2d input " + shapeText(input.shape()) +
                                    " is smaller than its kernel");
    const std::int64_t outC = weight.rows();
    Tensor result = Tensor::floats({batch, outH, outW, outC});
    const float* in = input.data<float>();
    float* out = result.mutableData<float>();
    if (g.kernel == 1 && g.stride == 1 && g.padding == 0) {
        multiplyTransposed(weight, in, batch * height * width, out, bias);
        return result;
    }
    const std::int64_t pixels = batch * outH * outW;
    std::vector<float> patches;
    for (std::int64_t p0 = 0; p0 < pixels; p0 += kPatchRowsPerPass) {
        const std::int64_t count = std::min(kPatchRowsPerPass, pixels - p0);
        patches.assign(static_cast<std::size_t>(count * patch), 0.0f);
        for (std::int64_t i = 0; i < count; ++i) {
            // Splits the flat pixel index in the result's [B, Ho, Wo] order, so the patch rows p0
            // onward map to the contiguous output at out + p0·outC.
            const std::int64_t p = p0 + i, b = p / (outH * outW), oy = p / outW % outH, ox = p % outW;
            for (std::int64_t ky = 0; ky < g.kernel; ++ky) {
                const std::int64_t y = oy * g.stride + ky - g.padding;
                // Rows and columns that fall outside the input are skipped and keep the zeros from
                // assign, which acts as zero padding.
                if (y < 0 || y >= height)
                    continue;
                for (std::int64_t kx = 0; kx < g.kernel; ++kx) {
                    const std::int64_t x = ox * g.stride + kx - g.padding;
                    if (x < 0 || x >= width)
                        continue;
                    std::memcpy(patches.data() + i * patch + (ky * g.kernel + kx) * channels,
                                in + ((b * height + y) * width + x) * channels,
                                std::size_t(channels) * sizeof(float));
                }
            }
        }
        multiplyTransposed(weight, patches.data(), count, out + p0 * outC, bias);
    }
    return result;
}

}  // namespace qv::model
