/*
 * Implements the row-wise float operations declared in ops.h and spreads the bigger ones over the
 * shared thread pool. inChunks cuts a flat buffer into pieces of kElementsPerTask values, and
 * inRowChunks groups whole rows so that no row is split between tasks. The two norms and the
 * element-wise activations go through these helpers, while swiGLU, softmax and rope run on the
 * calling thread. Softmax takes its row maximum and its exponentials from the kernels of
 * softmax_kernel.h.
 */
#include "model/nn/ops.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "model/nn/softmax_kernel.h"
#include "model/tensor/thread_pool.h"

namespace qv::model::ops {
namespace {

// Elements per task of the element-wise activations: a few hundred microseconds of work,
// so that a layer's activation runs on the whole pool rather than on one thread.
constexpr std::int64_t kElementsPerTask = std::int64_t(1) << 16;

template <class F>
void inChunks(float* x, std::int64_t count, const F& apply) {
    // The task count is count / kElementsPerTask rounded up. For example, 200000 values make 4
    // tasks, and the last one starts at 196608 and gets the 3392 values that remain, because min
    // clips its length. A count of 0 makes no task.
    ThreadPool::shared().parallelFor((count + kElementsPerTask - 1) / kElementsPerTask, [&](std::int64_t t) {
        const std::int64_t begin = t * kElementsPerTask;
        apply(x + begin, std::min(kElementsPerTask, count - begin));
    });
}

// perRow(r) for every row, whole rows of about kElementsPerTask values per task; a
// decoding step's single row stays on the calling thread.
template <class F>
void inRowChunks(std::int64_t rows, std::int64_t width, const F& perRow) {
    // Each task gets kElementsPerTask / width rows, and at least 1. Width 4096 gives 16 rows a
    // task, and any width above 65536 gives one row a task. The inner max keeps a width of 0 from
    // dividing by zero.
    const std::int64_t perTask =
        std::max<std::int64_t>(1, kElementsPerTask / std::max<std::int64_t>(1, width));
    ThreadPool::shared().parallelFor((rows + perTask - 1) / perTask, [&](std::int64_t t) {
        // The last task's range is clipped to rows, so a short final group of rows is still
        // covered.
        for (std::int64_t r = t * perTask; r < std::min(rows, (t + 1) * perTask); ++r) perRow(r);
    });
}

}  // namespace

void rmsNorm(float* x, std::int64_t rows, std::int64_t width, const float* weight, float eps) {
    inRowChunks(rows, width, [&](std::int64_t r) {
        float* v = x + r * width;
        float squares = 0;
        for (std::int64_t i = 0; i < width; ++i) squares += v[i] * v[i];
        // eps sits inside the root next to the mean of squares, so an all-zero row does not divide
        // by zero.
        const float inv = 1.0f / std::sqrt(squares / float(width) + eps);
        for (std::int64_t i = 0; i < width; ++i) v[i] = v[i] * inv * weight[i];
    });
}

void layerNorm(float* x, std::int64_t rows, std::int64_t width, const float* weight, const float* bias,
               float eps) {
    inRowChunks(rows, width, [&](std::int64_t r) {
        float* v = x + r * width;
        float sum = 0;
        for (std::int64_t i = 0; i < width; ++i) sum += v[i];
        // The row takes two passes: first the mean, then the variance about it, divided by width
        // and not by width − 1.
        const float mean = sum / float(width);
        float spread = 0;
        for (std::int64_t i = 0; i < width; ++i) spread += (v[i] - mean) * (v[i] - mean);
        const float inv = 1.0f / std::sqrt(spread / float(width) + eps);
        for (std::int64_t i = 0; i < width; ++i) v[i] = (v[i] - mean) * inv * weight[i] + bias[i];
    });
}

void gelu(float* x, std::int64_t count) {
    inChunks(x, count, [](float* v, std::int64_t n) {
        for (std::int64_t i = 0; i < n; ++i) v[i] = 0.5f * v[i] * (1.0f + std::erf(v[i] * float(M_SQRT1_2)));
    });
}

void quickGelu(float* x, std::int64_t count) {
    inChunks(x, count, [](float* v, std::int64_t n) {
        for (std::int64_t i = 0; i < n; ++i) v[i] = v[i] / (1.0f + std::exp(-1.702f * v[i]));
    });
}

void swiGLU(float* gate, const float* up, std::int64_t count) {
    // This is not split over the pool. gate is overwritten with the gated result, and up is only
    // read.
    for (std::int64_t i = 0; i < count; ++i) gate[i] = gate[i] / (1.0f + std::exp(-gate[i])) * up[i];
}

void softmax(float* x, std::int64_t rows, std::int64_t width) {
    for (std::int64_t r = 0; r < rows; ++r) {
        float* v = x + r * width;
        const float top = kernels::maximum(v, width);
        // top is the row's maximum, so it equals minus infinity only when every value does.
        // Exponentiating such a row would give 0/0, so the row is set to zeros instead.
        if (top == -std::numeric_limits<float>::infinity()) {
            std::fill(v, v + width, 0.0f);
            continue;
        }
        // After shifting by the maximum, every input to the exponential is ≤ 0 and the maximum's
        // own input is 0, which gives 1. So the sum is at least 1 and its reciprocal is finite.
        const float inv = 1.0f / kernels::exponentiateShifted(v, width, top);
        for (std::int64_t i = 0; i < width; ++i) v[i] *= inv;
    }
}

void rope(float* x, std::int64_t rows, std::int64_t headDim, std::int64_t vectorsPerPosition,
          std::int64_t firstPosition, float base, bool traditional) {
    const std::int64_t half = headDim / 2;
    std::vector<float> frequencies(static_cast<std::size_t>(half));
    for (std::int64_t j = 0; j < half; ++j)
        frequencies[std::size_t(j)] = std::pow(base, -2.0f * float(j) / float(headDim));
    for (std::int64_t r = 0; r < rows; ++r) {
        // Integer division makes consecutive vectors share a position. With vectorsPerPosition 2,
        // rows 0 and 1 take firstPosition and rows 2 and 3 take the next one.
        const float position = float(firstPosition + r / vectorsPerPosition);
        float* v = x + r * headDim;
        for (std::int64_t j = 0; j < half; ++j) {
            const float angle = position * frequencies[std::size_t(j)];
            const float c = std::cos(angle), s = std::sin(angle);
            float& a = traditional ? v[2 * j] : v[j];
            float& b = traditional ? v[2 * j + 1] : v[j + half];
            // Both inputs are copied before either is written, because a and b are references into
            // the vector that is being rotated.
            const float x1 = a, x2 = b;
            a = x1 * c - x2 * s;
            b = x1 * s + x2 * c;
        }
    }
}

void addInPlace(float* y, const float* x, std::int64_t count) {
    inChunks(y, count, [&](float* part, std::int64_t n) {
        // part − y is this chunk's offset into y, and it picks the matching values of x.
        const float* from = x + (part - y);
        for (std::int64_t i = 0; i < n; ++i) part[i] += from[i];
    });
}

}  // namespace qv::model::ops
