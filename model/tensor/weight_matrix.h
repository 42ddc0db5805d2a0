#pragma once
// A [rows, cols] weight matrix in whichever form the checkpoint stores it (f32, bf16 or
// group-quantised), and the products the layers need of it. Rows are output units.

#include <cstdint>
#include <variant>
#include <vector>

#include "model/tensor/quantized.h"
#include "model/tensor/tensor.h"

namespace qv::model {

class WeightMatrix {
  public:
    WeightMatrix() = default;
    // A dense F32 or BF16 tensor [rows, cols]; throws for other shapes or types.
    explicit WeightMatrix(Tensor dense);
    explicit WeightMatrix(QuantizedMatrix quantized);

    bool empty() const;
    std::int64_t rows() const;
    std::int64_t cols() const;
    bool isQuantized() const { return std::holds_alternative<QuantizedMatrix>(storage_); }
    const QuantizedMatrix& quantized() const { return std::get<QuantizedMatrix>(storage_); }
    const Tensor& dense() const { return std::get<Tensor>(storage_); }

    // Rows r0 ..< r0 + count as 32-bit floats, row-major.
    void rowsAsFloat(std::int64_t r0, std::int64_t count, float* out) const;
    // y[r − r0] = row r · x for r in r0 ..< r1, single-threaded. `sums` are x's group sums
    // for a quantised matrix (kernels::groupSums) and ignored otherwise.
    void dotRows(const float* x, const float* sums, std::int64_t r0, std::int64_t r1, float* y) const;
    // The same for `vectors` vectors one after another in x (and in sums), y getting their
    // products likewise, r1 − r0 apart; each product has the bits dotRows gives it.
    void dotRowsOfVectors(const float* x, std::int64_t vectors, const float* sums, std::int64_t r0,
                          std::int64_t r1, float* y) const;

  private:
    std::variant<Tensor, QuantizedMatrix> storage_;
};

// Y[m, rows] = X[m, cols] · Wᵀ, plus bias[rows] when given, on the shared thread pool.
// A few rows of X stream the weights through the matrix-vector kernels; more rows go
// through sgemm, quantised and bf16 weights as panels widened to f32 first.
void multiplyTransposed(const WeightMatrix& w, const float* x, std::int64_t m, float* y,
                        const float* bias = nullptr);

// One product of multiplyTransposedAll: y = x·wᵀ (+ bias) over m rows.
struct MatrixProduct {
    const WeightMatrix* w;
    const float* x;
    std::int64_t m;
    float* y;
    const float* bias = nullptr;
};
// Several independent products at once; those of few rows share one pass over the pool,
// which saves waking the pool once per product in a decoding step.
void multiplyTransposedAll(const std::vector<MatrixProduct>& products);

// Row-major C[m, n] = alpha·A[m, k]·op(B) + beta·C, with op(B) = Bᵀ when `transposeB`
// (B then [n, k]), split over the pool by rows of A. Callers already inside a pool task
// get a single-threaded call.
void gemm(bool transposeB, std::int64_t m, std::int64_t n, std::int64_t k, float alpha, const float* a,
          std::int64_t lda, const float* b, std::int64_t ldb, float beta, float* c, std::int64_t ldc);

}  // namespace qv::model
