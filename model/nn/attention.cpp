#include "model/nn/attention.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

#include "model/nn/decode_attention_kernel.h"
#include "model/nn/ops.h"
#include "model/tensor/blas_library.h"
#include "model/tensor/thread_pool.h"

namespace qv::model {
namespace {

// Floats of logits in one slice of query rows: 1 MB, which stays in a core's caches from
// one pass to the next; thinner slices cost sgemm more in packing than they save.
constexpr std::int64_t kResidentLogits = 256 * 1024;
// Fewest query rows in a slice, however many keys: each product packs all the keys or values
// of the head again, which over a 16,384-key canvas costs more than the slice's arithmetic
// until a slice holds this many rows (8 MB of logits there).
constexpr std::int64_t kMinSliceRows = 128;

}  // namespace

void attention(const AttentionShape& s, HeadsView q, HeadsView k, HeadsView v, MutableHeadsView out,
               const AttentionOptions& options) {
    if (s.keyValueHeads <= 0 || s.queryHeads % s.keyValueHeads != 0)
        throw std::invalid_argument("Attention needs the key-value heads (" +
                                    std::to_string(s.keyValueHeads) + ") to divide the query heads (" +
                                    std::to_string(s.queryHeads) + ")");
    const SharedKeyValues& shared = options.shared;
    if (shared.rows < 0 || shared.rows > s.keyRows)
        throw std::invalid_argument("Attention has " + std::to_string(s.keyRows) + " keys, fewer than the " +
                                    std::to_string(shared.rows) + " shared ones");
    if (s.queryRows <= 0 || s.keyRows <= 0)
        return;
    const std::int64_t group = s.queryHeads / s.keyValueHeads;
    const std::int64_t block = std::max<std::int64_t>(1, options.queryBlockRows);
    const std::int64_t blocks = (s.queryRows + block - 1) / block;
    const std::int64_t visibleBase = s.keyRows - s.queryRows;
    const std::int64_t ownRows = s.keyRows - shared.rows;
    // One decoding row per batch row over shared keys, as in a batched decode: a task takes
    // the head for all batch rows, which read the shared keys and values once between them.
    const std::int64_t together = s.queryRows == 1 && shared.rows > 0 ? s.batch : 1;
    const std::int64_t batchGroups = s.batch / together;
    ThreadPool::shared().parallelFor(batchGroups * s.queryHeads * blocks, [&](std::int64_t task) {
        const std::int64_t b0 = task % batchGroups * together, h = task / batchGroups / blocks;
        const std::int64_t q0 = task / batchGroups % blocks * block, rows = std::min(s.queryRows, q0 + block) - q0;
        const std::int64_t kvh = h / group;
        // The keys in at most two runs, the shared ones first, each with its logits' first column.
        struct KeyRun {
            const float *keys, *values;
            std::int64_t keyStride, valueStride, rows, column;
            // Batch rows the run serves at once: all the task's for the shared run, else one.
            std::int64_t batchRows;
        };
        // f(b, run) for every run of every batch row of the task, the shared run once, first.
        const auto forEachRun = [&](auto&& f) {
            for (std::int64_t b = b0; b < b0 + together; ++b) {
                if (shared.rows > 0 && b == b0)
                    f(b, KeyRun{shared.keys.data + kvh * shared.keys.headStride,
                                shared.values.data + kvh * shared.values.headStride, shared.keys.rowStride,
                                shared.values.rowStride, shared.rows, 0, together});
                if (ownRows > 0)
                    f(b, KeyRun{k.data + b * k.batchStride + kvh * k.headStride,
                                v.data + b * v.batchStride + kvh * v.headStride, k.rowStride, v.rowStride, ownRows,
                                shared.rows, 1});
            }
        };
        // The task's rows go through in slices whose logits stay in the core's cache
        // between the products, the bias, the mask and the softmax. The slice is the task's
        // own, so a canvas's large slices are not kept by the pool's threads once it is encoded.
        const std::int64_t slice =
            std::clamp<std::int64_t>(std::max(kResidentLogits / s.keyRows, kMinSliceRows), 1, rows);
        const std::int64_t scoreStride = slice * s.keyRows;
        const auto logits = std::make_unique_for_overwrite<float[]>(std::size_t(together * scoreStride));
        for (std::int64_t i0 = 0; i0 < rows; i0 += slice) {
            const std::int64_t n = std::min(slice, rows - i0);
            const auto queryOf = [&](std::int64_t b) {
                return q.data + b * q.batchStride + h * q.headStride + (q0 + i0) * q.rowStride;
            };
            const auto outputOf = [&](std::int64_t b) {
                return out.data + b * out.batchStride + h * out.headStride + (q0 + i0) * out.rowStride;
            };
            const auto scoresOf = [&](std::int64_t b) { return logits.get() + (b - b0) * scoreStride; };
            // A single query row, as in every decoding step, goes through the decoding kernels,
            // the shared keys once for all the rows: sgemm would copy all the head's keys and
            // values into its packed layout first, which for one row costs more than the products.
            forEachRun([&](std::int64_t b, const KeyRun& run) {
                if (n == 1)
                    kernels::keyScores(run.keys, run.keyStride, run.rows, s.headDim, queryOf(b), q.batchStride,
                                       run.batchRows, options.scale, scoresOf(b) + run.column, scoreStride);
                else
                    openBLAS().sgemm(CblasRowMajor, CblasNoTrans, CblasTrans, int(n), int(run.rows), int(s.headDim),
                                     options.scale, queryOf(b), int(q.rowStride), run.keys, int(run.keyStride), 0.0f,
                                     scoresOf(b) + run.column, int(s.keyRows));
            });
            for (std::int64_t b = b0; b < b0 + together; ++b) {
                float* scores = scoresOf(b);
                if (options.bias)
                    options.bias(b, h, q0 + i0, n, scores);
                if (options.causal) {
                    for (std::int64_t i = 0; i < n; ++i) {
                        const std::int64_t visible = std::max<std::int64_t>(0, visibleBase + q0 + i0 + i + 1);
                        std::fill(scores + i * s.keyRows + std::min(visible, s.keyRows),
                                  scores + (i + 1) * s.keyRows, -std::numeric_limits<float>::infinity());
                    }
                }
                ops::softmax(scores, n, s.keyRows);
            }
            // The own run adds to what the shared run wrote.
            forEachRun([&](std::int64_t b, const KeyRun& run) {
                if (n == 1)
                    kernels::weightedValues(run.values, run.valueStride, run.rows, s.headDim, scoresOf(b) + run.column,
                                            scoreStride, run.batchRows, run.column > 0, outputOf(b), out.batchStride);
                else
                    openBLAS().sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, int(n), int(s.headDim), int(run.rows),
                                     1.0f, scoresOf(b) + run.column, int(s.keyRows), run.values, int(run.valueStride),
                                     run.column > 0 ? 1.0f : 0.0f, outputOf(b), int(out.rowStride));
            });
        }
    });
}

}  // namespace qv::model
