#include "model/tensor/weight_matrix.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "model/tensor/blas_library.h"
#include "model/tensor/matvec_kernels.h"
#include "model/tensor/thread_pool.h"

namespace qv::model {
namespace {

// Up to this many rows of X the weights are streamed once per row: each pass is bound by
// reading the weights, and widening them for sgemm would cost as much as the pass.
constexpr std::int64_t kStreamedRows = 4;
// Weights widened to f32 at once for sgemm, shared by every task of the product: 32 MB,
// every matrix of the image encoders whole and the widest decoder matrix in two panels.
constexpr std::int64_t kWidenedFloats = std::int64_t(8) << 20;
// Weight rows widened per task while a panel is widened.
constexpr std::int64_t kWidenTaskRows = 64;
// Sgemm tasks a product aims for per pool thread: enough to keep the pool balanced when a
// worker loses its core, few enough that each task's product is large. Sgemm packs both of
// its operands again on every call, so a task of a × b outputs packs a + b rows for a·b
// outputs' work: the tasks are made about square.
constexpr std::int64_t kTasksPerThread = 4;
// The smallest task sides, in rows of X and rows of the weights: below them a task's sgemm
// spends more on packing and starting than on products.
constexpr std::int64_t kMinTaskRows = 64;
constexpr std::int64_t kMinTaskWeightRows = 128;
// Weight rows per matrix-vector task: small enough to balance the pool, large enough to
// keep the cost of a task start far below the rows' streaming time.
constexpr std::int64_t kStreamTaskRows = 64;
// Weight bytes worth one more thread in a streamed pass: a thread that joins costs a few
// microseconds, about the time one core takes to stream this much.
constexpr double kStreamBytesPerThread = 64 * 1024;

// Bytes of weights one pass over all rows reads.
double weightBytes(const WeightMatrix& w) {
    const double weights = double(w.rows()) * double(w.cols());
    if (!w.isQuantized())
        return weights * double(elementSize(w.dense().dtype()));
    const QuantizedMatrix& q = w.quantized();
    return weights * (double(q.bits) / 8.0 + 8.0 / double(q.groupSize));
}

}  // namespace

WeightMatrix::WeightMatrix(Tensor dense) {
    if (dense.rank() != 2 || (dense.dtype() != DType::F32 && dense.dtype() != DType::BF16))
        throw std::invalid_argument("A weight matrix is a 2-D F32 or BF16 tensor, not " +
                                    std::string(dtypeName(dense.dtype())) + " " + shapeText(dense.shape()));
    storage_ = std::move(dense);
}

WeightMatrix::WeightMatrix(QuantizedMatrix quantized) : storage_(std::move(quantized)) {}

bool WeightMatrix::empty() const {
    return isQuantized() ? quantized().packed.empty() : dense().empty();
}

std::int64_t WeightMatrix::rows() const {
    return isQuantized() ? quantized().rows : (dense().empty() ? 0 : dense().dim(0));
}

std::int64_t WeightMatrix::cols() const {
    return isQuantized() ? quantized().cols : (dense().empty() ? 0 : dense().dim(1));
}

void WeightMatrix::rowsAsFloat(std::int64_t r0, std::int64_t count, float* out) const {
    if (isQuantized())
        return dequantizeRows(quantized(), r0, count, out);
    const Tensor& t = dense();
    const std::int64_t n = cols();
    if (t.dtype() == DType::F32) {
        std::copy(t.data<float>() + r0 * n, t.data<float>() + (r0 + count) * n, out);
        return;
    }
    const auto* bits = t.data<std::uint16_t>() + r0 * n;
    for (std::int64_t i = 0; i < count * n; ++i) out[i] = bf16ToFloat(bits[i]);
}

void WeightMatrix::dotRows(const float* x, const float* sums, std::int64_t r0, std::int64_t r1,
                           float* y) const {
    if (isQuantized())
        return kernels::quantizedRows(quantized(), x, sums, r0, r1, y);
    const Tensor& t = dense();
    if (t.dtype() == DType::F32)
        kernels::f32Rows(t.data<float>(), cols(), x, r0, r1, y);
    else
        kernels::bf16Rows(t.data<std::uint16_t>(), cols(), x, r0, r1, y);
}

void WeightMatrix::dotRowsOfVectors(const float* x, std::int64_t vectors, const float* sums, std::int64_t r0,
                                    std::int64_t r1, float* y) const {
    if (isQuantized())
        return kernels::quantizedRowsOfVectors(quantized(), x, vectors, sums, r0, r1, y);
    for (std::int64_t v = 0; v < vectors; ++v) dotRows(x + v * cols(), nullptr, r0, r1, y + v * (r1 - r0));
}

namespace {

// The products of few rows, all in one pass over the pool: each task streams a range of
// one product's weight rows once for all of that product's rows of X.
void streamProducts(const std::vector<MatrixProduct>& products) {
    std::vector<std::vector<float>> sums(products.size());
    std::vector<std::int64_t> firstTask(products.size() + 1, 0);
    double bytes = 0;
    for (std::size_t j = 0; j < products.size(); ++j) {
        const MatrixProduct& p = products[j];
        const std::int64_t cols = p.w->cols();
        if (p.w->isQuantized()) {
            const int g = p.w->quantized().groupSize;
            sums[j].resize(static_cast<std::size_t>(p.m * (cols / g)));
            for (std::int64_t i = 0; i < p.m; ++i)
                kernels::groupSums(p.x + i * cols, cols, g, sums[j].data() + i * (cols / g));
        }
        firstTask[j + 1] = firstTask[j] + (p.w->rows() + kStreamTaskRows - 1) / kStreamTaskRows;
        bytes += weightBytes(*p.w);
    }
    const unsigned threads = unsigned(std::clamp(bytes / kStreamBytesPerThread, 1.0, 1024.0));
    ThreadPool::shared().parallelFor(firstTask.back(), [&](std::int64_t t) {
        const std::size_t j =
            std::size_t(std::upper_bound(firstTask.begin(), firstTask.end(), t) - firstTask.begin() - 1);
        const MatrixProduct& p = products[j];
        const std::int64_t rows = p.w->rows();
        const std::int64_t r0 = (t - firstTask[j]) * kStreamTaskRows,
                           r1 = std::min(rows, r0 + kStreamTaskRows);
        float part[kStreamTaskRows * kStreamedRows];
        p.w->dotRowsOfVectors(p.x, p.m, sums[j].empty() ? nullptr : sums[j].data(), r0, r1, part);
        for (std::int64_t i = 0; i < p.m; ++i)
            for (std::int64_t r = r0; r < r1; ++r)
                p.y[i * rows + r] = part[i * (r1 - r0) + r - r0] + (p.bias ? p.bias[r] : 0.0f);
    }, threads);
}

std::int64_t roundUp(std::int64_t value, std::int64_t step) {
    return (value + step - 1) / step * step;
}

// Y = X·Wᵀ (+ bias) through sgemm, a panel of the weights at a time: the panel is widened to f32
// once, in parallel, then its products run as a grid of about square tasks.
void tiledProduct(const WeightMatrix& w, const float* x, std::int64_t m, float* y, const float* bias) {
    ThreadPool& pool = ThreadPool::shared();
    const std::int64_t rows = w.rows(), cols = w.cols();
    const bool direct = !w.isQuantized() && w.dense().dtype() == DType::F32;
    const std::int64_t panelRows = direct ? rows : std::clamp<std::int64_t>(kWidenedFloats / cols, 1, rows);
    std::vector<float> widened;
    if (!direct)
        widened.resize(static_cast<std::size_t>(panelRows * cols));
    for (std::int64_t p0 = 0; p0 < rows; p0 += panelRows) {
        const std::int64_t np = std::min(rows, p0 + panelRows) - p0;
        const float* panel = direct ? w.dense().data<float>() + p0 * cols : widened.data();
        if (!direct) {
            pool.parallelFor((np + kWidenTaskRows - 1) / kWidenTaskRows, [&](std::int64_t t) {
                const std::int64_t r0 = t * kWidenTaskRows, nr = std::min(np, r0 + kWidenTaskRows) - r0;
                w.rowsAsFloat(p0 + r0, nr, widened.data() + r0 * cols);
            });
        }
        const double outputsPerTask = double(m) * double(np) / double(kTasksPerThread * pool.threadCount());
        const std::int64_t side = std::int64_t(std::sqrt(outputsPerTask));
        const std::int64_t blockRows = std::min(m, std::max(kMinTaskRows, roundUp(side, kMinTaskRows)));
        const std::int64_t tileRows =
            std::min(np, std::max(kMinTaskWeightRows,
                                  roundUp(std::int64_t(outputsPerTask / double(blockRows)), kMinTaskRows)));
        const std::int64_t blocks = (m + blockRows - 1) / blockRows, tiles = (np + tileRows - 1) / tileRows;
        pool.parallelFor(tiles * blocks, [&](std::int64_t task) {
            const std::int64_t tile = task / blocks, block = task % blocks;
            const std::int64_t r0 = tile * tileRows, nr = std::min(np, r0 + tileRows) - r0;
            const std::int64_t i0 = block * blockRows, ni = std::min(m, i0 + blockRows) - i0;
            float* out = y + i0 * rows + p0 + r0;
            float beta = 0.0f;
            if (bias) {
                for (std::int64_t i = 0; i < ni; ++i)
                    std::copy(bias + p0 + r0, bias + p0 + r0 + nr, out + i * rows);
                beta = 1.0f;
            }
            openBLAS().sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, int(ni), int(nr), int(cols), 1.0f,
                             x + i0 * cols, int(cols), panel + r0 * cols, int(cols), beta, out, int(rows));
        });
    }
}

}  // namespace

void multiplyTransposed(const WeightMatrix& w, const float* x, std::int64_t m, float* y, const float* bias) {
    multiplyTransposedAll({{&w, x, m, y, bias}});
}

void multiplyTransposedAll(const std::vector<MatrixProduct>& products) {
    std::vector<MatrixProduct> streamed;
    for (const MatrixProduct& p : products) {
        if (p.w->empty())
            throw std::logic_error("Matrix product with a weight that holds no tensor yet");
        if (p.m <= 0 || p.w->rows() == 0)
            continue;
        if (p.m <= kStreamedRows)
            streamed.push_back(p);
        else
            tiledProduct(*p.w, p.x, p.m, p.y, p.bias);
    }
    if (!streamed.empty())
        streamProducts(streamed);
}

void gemm(bool transposeB, std::int64_t m, std::int64_t n, std::int64_t k, float alpha, const float* a,
          std::int64_t lda, const float* b, std::int64_t ldb, float beta, float* c, std::int64_t ldc) {
    ThreadPool& pool = ThreadPool::shared();
    const std::int64_t blocks =
        std::max<std::int64_t>(1, std::min<std::int64_t>(pool.threadCount() * 2, m / 64));
    const std::int64_t per = (m + blocks - 1) / blocks;
    pool.parallelFor(blocks, [&](std::int64_t blk) {
        const std::int64_t i0 = blk * per, ni = std::min(m, i0 + per) - i0;
        if (ni <= 0)
            return;
        openBLAS().sgemm(CblasRowMajor, CblasNoTrans, transposeB ? CblasTrans : CblasNoTrans, int(ni), int(n),
                         int(k), alpha, a + i0 * lda, int(lda), b, int(ldb), beta, c + i0 * ldc, int(ldc));
    });
}

}  // namespace qv::model
