/*
 * Moves the channel axis of a single-image map as one 2-D transpose, either from H·W pixels by C
 * channels or the reverse.
 */
#include "model/vision/channels.h"

#include <stdexcept>

namespace qv::model {
namespace {

// out[b, j, i] = in[b, i, j] for one [rows, cols] plane per leading index.
Tensor transposePlanes(const Tensor& x, std::int64_t rows, std::int64_t cols, Shape shape) {
    if (x.dtype() != DType::F32)
        throw std::invalid_argument("Channel moves work on F32 maps");
    Tensor out = Tensor::floats(std::move(shape));
    const float* in = x.data<float>();
    float* dst = out.mutableData<float>();
    const std::int64_t planes = x.numel() / (rows * cols);
    for (std::int64_t p = 0; p < planes; ++p)
        for (std::int64_t i = 0; i < rows; ++i)
            for (std::int64_t j = 0; j < cols; ++j)
                dst[(p * cols + j) * rows + i] = in[(p * rows + i) * cols + j];
    return out;
}

}  // namespace

Tensor channelsFirst(const Tensor& x) {
    return transposePlanes(x, x.dim(1) * x.dim(2), x.dim(3), {x.dim(0), x.dim(3), x.dim(1), x.dim(2)});
}

Tensor channelsLast(const Tensor& x) {
    return transposePlanes(x, x.dim(1), x.dim(2) * x.dim(3), {x.dim(0), x.dim(2), x.dim(3), x.dim(1)});
}

}  // namespace qv::model
