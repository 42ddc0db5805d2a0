#pragma once
// The two products of attention for decoding rows, one query row each, over one run of keys
// and values: every key and value row is read once for all the rows, so rows of a batched
// decode that share the prompt's keys read them once between them. A row's arithmetic does
// not depend on the rows beside it, so it gets the same bits alone as in a batch.

#include <cstdint>

namespace qv::model::kernels {

// scores[b · scoreStride + j] = scale · keys[j] · queries[b] for j < count and b < rows; keys
// rows keyStride apart, queries queryStride apart, each of `dim` floats.
void keyScores(const float* keys, std::int64_t keyStride, std::int64_t count, std::int64_t dim,
               const float* queries, std::int64_t queryStride, std::int64_t rows, float scale, float* scores,
               std::int64_t scoreStride);

// out[b] = Σ_j weights[b · weightStride + j] · values[j] (added to out[b] when `accumulate`),
// for b < rows, out rows outStride apart, each of `dim` floats.
void weightedValues(const float* values, std::int64_t valueStride, std::int64_t count, std::int64_t dim,
                    const float* weights, std::int64_t weightStride, std::int64_t rows, bool accumulate, float* out,
                    std::int64_t outStride);

}  // namespace qv::model::kernels
