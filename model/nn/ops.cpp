#include "model/nn/ops.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace qv::model::ops {

void rmsNorm(float* x, std::int64_t rows, std::int64_t width, const float* weight, float eps) {
    for (std::int64_t r = 0; r < rows; ++r) {
        float* v = x + r * width;
        float squares = 0;
        for (std::int64_t i = 0; i < width; ++i) squares += v[i] * v[i];
        const float inv = 1.0f / std::sqrt(squares / float(width) + eps);
        for (std::int64_t i = 0; i < width; ++i) v[i] = v[i] * inv * weight[i];
    }
}

void layerNorm(float* x, std::int64_t rows, std::int64_t width, const float* weight, const float* bias,
               float eps) {
    for (std::int64_t r = 0; r < rows; ++r) {
        float* v = x + r * width;
        float sum = 0;
        for (std::int64_t i = 0; i < width; ++i) sum += v[i];
        const float mean = sum / float(width);
        float spread = 0;
        for (std::int64_t i = 0; i < width; ++i) spread += (v[i] - mean) * (v[i] - mean);
        const float inv = 1.0f / std::sqrt(spread / float(width) + eps);
        for (std::int64_t i = 0; i < width; ++i) v[i] = (v[i] - mean) * inv * weight[i] + bias[i];
    }
}

void gelu(float* x, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) x[i] = 0.5f * x[i] * (1.0f + std::erf(x[i] * float(M_SQRT1_2)));
}

void quickGelu(float* x, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) x[i] = x[i] / (1.0f + std::exp(-1.702f * x[i]));
}

void swiGLU(float* gate, const float* up, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) gate[i] = gate[i] / (1.0f + std::exp(-gate[i])) * up[i];
}

void softmax(float* x, std::int64_t rows, std::int64_t width) {
    for (std::int64_t r = 0; r < rows; ++r) {
        float* v = x + r * width;
        const float top = *std::max_element(v, v + width);
        if (top == -std::numeric_limits<float>::infinity()) {
            std::fill(v, v + width, 0.0f);
            continue;
        }
        float sum = 0;
        for (std::int64_t i = 0; i < width; ++i) {
            v[i] = std::exp(v[i] - top);
            sum += v[i];
        }
        const float inv = 1.0f / sum;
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
        const float position = float(firstPosition + r / vectorsPerPosition);
        float* v = x + r * headDim;
        for (std::int64_t j = 0; j < half; ++j) {
            const float angle = position * frequencies[std::size_t(j)];
            const float c = std::cos(angle), s = std::sin(angle);
            float& a = traditional ? v[2 * j] : v[j];
            float& b = traditional ? v[2 * j + 1] : v[j + half];
            const float x1 = a, x2 = b;
            a = x1 * c - x2 * s;
            b = x1 * s + x2 * c;
        }
    }
}

void addInPlace(float* y, const float* x, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) y[i] += x[i];
}

}  // namespace qv::model::ops
