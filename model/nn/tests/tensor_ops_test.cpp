// Each operation against plain double-precision code on tiny random shapes.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "model/nn/attention.h"
#include "model/nn/conv2d.h"
#include "model/nn/decode_attention_kernel.h"
#include "model/nn/ops.h"
#include "model/nn/softmax_kernel.h"
#include "model/tensor/byte_vector_kernels.h"
#include "model/tensor/matvec_kernels.h"
#include "model/tensor/quantized.h"
#include "model/tensor/weight_matrix.h"
#include "model/tensor/tests/reference.h"

namespace qv::model {
namespace {

using namespace testing;

// The form in which the test stores the weight matrix: plain floats, bfloat16, or quantised to 8
// or 4 bits.
enum class Storage { f32, bf16, q8, q4 };

// m rows of x are multiplied against a [rows, cols] weight. groupSize is used only by the
// quantised storages.
struct ProductCase {
    Storage storage;
    std::int64_t m, rows, cols;
    int groupSize;
};

class MatrixProduct : public ::testing::TestWithParam<ProductCase> {};

// The reference multiplies by the weights as the kernel sees them: bf16-rounded or
// dequantised, so the test checks the kernels, not the rounding of the storage.
TEST_P(MatrixProduct, MatchesDoubleReferenceOfTheStoredWeights) {
    const auto& c = GetParam();
    const auto w = randomValues(std::size_t(c.rows * c.cols), 1);
    const auto x = randomValues(std::size_t(c.m * c.cols), 2);
    const auto bias = randomValues(std::size_t(c.rows), 3);
    WeightMatrix matrix;
    switch (c.storage) {
        case Storage::f32:
            matrix = WeightMatrix(Tensor::fromFloats({c.rows, c.cols}, w));
            break;
        case Storage::bf16:
            // toBFloat16 rounds the weights, so the reference reads the stored weights back
            // instead of using w.
            matrix = WeightMatrix(Tensor::fromFloats({c.rows, c.cols}, w).toBFloat16());
            break;
        case Storage::q8:
        case Storage::q4:
            matrix = WeightMatrix(
                quantizeMatrix(w.data(), c.rows, c.cols, c.storage == Storage::q8 ? 8 : 4, c.groupSize));
            break;
    }
    std::vector<float> stored(w.size());
    // All rows are read back, widened to float, as the kernel sees them, and they become the
    // reference's weight.
    matrix.rowsAsFloat(0, c.rows, stored.data());
    // This is x·Wᵀ in double over the stored weights, of shape [m, rows], with the bias then added
    // to each output.
    auto expected = productTransposed(widen(x.data(), x.size()), widen(stored.data(), stored.size()), c.m,
                                      c.rows, c.cols);
    for (std::int64_t i = 0; i < c.m; ++i)
        for (std::int64_t r = 0; r < c.rows; ++r)
            expected[std::size_t(i * c.rows + r)] += bias[std::size_t(r)];
    std::vector<float> y(std::size_t(c.m * c.rows));
    multiplyTransposed(matrix, x.data(), c.m, y.data(), bias.data());
    // The relative error against the double reference must stay below 1e-5 for each case listed
    // below.
    EXPECT_LT(maxRelativeError(y, expected), 1e-5);
}

// The cases mix single-row products (m = 1, as in decoding) with products of hundreds of rows, and
// they use odd row counts such as 65, 77, 129 and 131.
INSTANTIATE_TEST_SUITE_P(
    Storages, MatrixProduct,
    ::testing::Values(ProductCase{Storage::f32, 1, 70, 48, 0}, ProductCase{Storage::f32, 300, 130, 40, 0},
                      ProductCase{Storage::bf16, 3, 65, 72, 0}, ProductCase{Storage::bf16, 260, 129, 64, 0},
                      ProductCase{Storage::q8, 1, 131, 128, 64}, ProductCase{Storage::q8, 2, 64, 96, 32},
                      ProductCase{Storage::q8, 270, 140, 128, 64}, ProductCase{Storage::q4, 1, 77, 64, 32},
                      ProductCase{Storage::q4, 4, 64, 128, 64}, ProductCase{Storage::q4, 9, 33, 64, 32},
                      ProductCase{Storage::q8, 1, 5, 24, 8},
                      // More weights than are widened at once: two panels, the second short.
                      ProductCase{Storage::q8, 6, 2100, 4096, 64}));

TEST(QuantizedLayout, PacksLowBitsFirstAndDequantisesWithinHalfAStep) {
    const std::vector<float> w{0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f, 7.0f};
    // One row of 8 values is quantised to 4 bits in a single group of 8.
    const QuantizedMatrix m = quantizeMatrix(w.data(), 1, 8, 4, 8);
    // Offset 0 and scale 7/15: q = round(v·15/7) gives 0, 2, 4, 6, 9, 11, 13, 15.
    EXPECT_EQ(m.packed.data<std::uint32_t>()[0], 0xFDB96420u);
    std::vector<float> back(8);
    dequantizeRows(m, 0, 1, back.data());
    // Each dequantised value must lie within half a quantisation step, (7/15)/2, of the original.
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(back[i], w[i], 7.0f / 15.0f / 2.0f + 1e-6f);
}

TEST(QuantizedLayout, RejectsLayoutsTheKernelsCannotRead) {
    // A bit count of 3, a group size of 12, and groups of 64 with 96 must throw invalid_argument.
    // Four bits in groups of 32 with 96 must not.
    EXPECT_THROW(checkQuantizedLayout(3, 64, 128), std::invalid_argument);
    EXPECT_THROW(checkQuantizedLayout(8, 12, 120), std::invalid_argument);
    EXPECT_THROW(checkQuantizedLayout(8, 64, 96), std::invalid_argument);
    EXPECT_NO_THROW(checkQuantizedLayout(4, 32, 96));
}

// The byte copy leaves each element within half its block's fine step and reports at least
// its whole error; the integer products of 4-bit rows with it lie within that error times the
// rows' norms of the float products with x itself, and a row has the same bits in any range.
TEST(ByteProducts, StayWithinTheCopysErrorOfTheFloatProducts) {
    // The checks are repeated for each group size the 4-bit matrix can use.
    for (int group : {32, 64, 128}) {
        const std::int64_t rows = 11, cols = 256, groups = cols / group;
        const auto w = randomValues(std::size_t(rows * cols), std::uint32_t(group), 0.5f);
        auto x = randomValues(std::size_t(cols), 3, 1.0f);
        x[40] = 25.0f;  // one block with a large step
        std::fill(x.begin() + 64, x.begin() + 96, 0.0f);  // and one of zeros
        const QuantizedMatrix m = quantizeMatrix(w.data(), rows, cols, 4, group);
        // The byte path exists only on machines with the instructions, so elsewhere the test skips
        // instead of failing.
        if (!kernels::byteProductsAvailable(m))
            GTEST_SKIP() << "no byte multiply-add instructions on this machine";
        const kernels::ByteVector copy = kernels::byteCopy(x.data(), cols);
        double squares = 0;
        // The value of a level at column c is the step of c's block times the code stored for c.
        // Even columns are in `even` and odd columns in `odd`, at index c / 2.
        const auto level = [](const kernels::ByteLevel& l, std::int64_t c) {
            return double(l.steps[std::size_t(c / kernels::kByteBlock)]) *
                   double((c % 2 ? l.odd : l.even)[std::size_t(c / 2)]);
        };
        for (std::int64_t c = 0; c < cols; ++c) {
            // This is what the coarse and fine levels together leave of x[c]. It must be within
            // half a fine step, with a small relative allowance for rounding.
            const double rest = double(x[std::size_t(c)]) - level(copy.coarse, c) - level(copy.fine, c);
            ASSERT_LE(std::fabs(rest), copy.fine.steps[std::size_t(c / kernels::kByteBlock)] / 2 * (1 + 1e-6))
                << "column " << c;
            squares += rest * rest;
        }
        // copy.error must be at least the Euclidean norm of all the residuals.
        EXPECT_GE(copy.error, std::sqrt(squares));
        std::vector<float> sums(static_cast<std::size_t>(groups)), all(static_cast<std::size_t>(rows)),
            part(all.size()), dequantised(static_cast<std::size_t>(rows * cols));
        // These are the per-group sums of x, which the byte product takes along with the copy.
        kernels::groupSums(x.data(), cols, group, sums.data());
        kernels::quantizedRowsAgainstBytes(m, copy, sums.data(), 0, rows, all.data());
        dequantizeRows(m, 0, rows, dequantised.data());
        for (std::int64_t r = 0; r < rows; ++r) {
            double exact = 0, scaled = 0, magnitude = 0;
            for (std::int64_t c = 0; c < cols; ++c) {
                // offset is the group's stored bias, and the norm of v − offset scales the error
                // the byte copy may add.
                const double v = dequantised[std::size_t(r * cols + c)], offset = m.biases.data<float>()[r * groups + c / group];
                exact += v * x[std::size_t(c)];
                scaled += (v - offset) * (v - offset);
                magnitude += std::fabs(v * x[std::size_t(c)]);
            }
            // The allowed error is the norm of (v − offset) times copy.error, plus 1e-5 of the sum
            // of |v·x| for float rounding.
            EXPECT_LE(std::fabs(all[std::size_t(r)] - exact), std::sqrt(scaled) * copy.error + 1e-5 * magnitude)
                << group << "-column groups, row " << r;
        }
        // A range starting at any later row must reproduce exactly the bits that the full-range
        // run gave those rows.
        for (std::int64_t r0 = 1; r0 < rows; ++r0) {
            kernels::quantizedRowsAgainstBytes(m, copy, sums.data(), r0, rows, part.data());
            ASSERT_EQ(std::memcmp(part.data(), all.data() + r0, std::size_t(rows - r0) * sizeof(float)), 0)
                << group << "-column groups, rows from " << r0;
        }
    }
}

// Decoding rows over one run of keys: each row gets the bits it gets alone, a run split in
// two and added up gives the bits of the whole run, and both products match plain sums.
TEST(DecodeAttentionKernels, RowsTogetherGiveEachRowsOwnBits) {
    // The checks run at a head dimension of 128 and at 12.
    for (const std::int64_t dim : {std::int64_t(128), std::int64_t(12)}) {
        const std::int64_t count = 70, split = 45, rows = 5;
        const auto keys = randomValues(std::size_t(count * dim), 11), values = randomValues(keys.size(), 12);
        const auto queries = randomValues(std::size_t(rows * dim), 13);
        std::vector<float> together(static_cast<std::size_t>(rows * count)), alone(static_cast<std::size_t>(count));
        // All 5 query rows are scored at once with scale 0.5, and the scores of each row are count
        // floats apart.
        kernels::keyScores(keys.data(), dim, count, dim, queries.data(), dim, rows, 0.5f, together.data(), count);
        for (std::int64_t b = 0; b < rows; ++b) {
            // The same query row is scored alone, with zero query and output strides and one row.
            kernels::keyScores(keys.data(), dim, count, dim, queries.data() + b * dim, 0, 1, 0.5f, alone.data(), 0);
            ASSERT_EQ(std::memcmp(alone.data(), together.data() + b * count, alone.size() * sizeof(float)), 0)
                << "scores of row " << b << ", " << dim << " columns";
            for (std::int64_t j = 0; j < count; ++j) {
                double dot = 0;
                for (std::int64_t c = 0; c < dim; ++c) dot += double(keys[std::size_t(j * dim + c)]) * queries[std::size_t(b * dim + c)];
                // Each score must be 0.5 times the plain dot product.
                ASSERT_NEAR(alone[std::size_t(j)], 0.5 * dot, 1e-5);
            }
        }
        std::vector<float> outs(static_cast<std::size_t>(rows * dim)), one(static_cast<std::size_t>(dim)), halves(one.size());
        // The values are weighted by every row's scores in one call.
        kernels::weightedValues(values.data(), dim, count, dim, together.data(), count, rows, false, outs.data(), dim);
        for (std::int64_t b = 0; b < rows; ++b) {
            const float* w = together.data() + b * count;
            kernels::weightedValues(values.data(), dim, count, dim, w, 0, 1, false, one.data(), 0);
            // The first 45 keys go here, and the call below takes the remaining 25 with its flag
            // set, adding onto halves.
            kernels::weightedValues(values.data(), dim, split, dim, w, 0, 1, false, halves.data(), 0);
            kernels::weightedValues(values.data() + split * dim, dim, count - split, dim, w + split, 0, 1, true,
                                    halves.data(), 0);
            ASSERT_EQ(std::memcmp(one.data(), outs.data() + b * dim, one.size() * sizeof(float)), 0)
                << "values of row " << b << ", " << dim << " columns";
            // The split run and the whole run must agree bit for bit, not just closely.
            ASSERT_EQ(one, halves) << "row " << b << " split after " << split << " values";
            for (std::int64_t c = 0; c < dim; ++c) {
                double sum = 0;
                for (std::int64_t j = 0; j < count; ++j) sum += double(w[j]) * values[std::size_t(j * dim + c)];
                ASSERT_NEAR(one[std::size_t(c)], sum, 1e-4);
            }
        }
    }
}

// heads is a multiple of kvHeads, and block becomes queryBlockRows, the number of query rows
// handled together.
struct AttentionCase {
    std::int64_t batch, heads, kvHeads, queryRows, keyRows, headDim, block;
    bool causal, bias;
    // Leading keys every batch row holds alike, passed once as the shared run.
    std::int64_t shared = 0;
};

class Attention : public ::testing::TestWithParam<AttentionCase> {};

TEST_P(Attention, MatchesDoubleReference) {
    const auto& c = GetParam();
    // Contiguous [B, heads, rows, d] layouts.
    const auto q = randomValues(std::size_t(c.batch * c.heads * c.queryRows * c.headDim), 4);
    auto k = randomValues(std::size_t(c.batch * c.kvHeads * c.keyRows * c.headDim), 5);
    auto v = randomValues(std::size_t(c.batch * c.kvHeads * c.keyRows * c.headDim), 6);
    const std::int64_t d = c.headDim, plane = c.keyRows * d;
    // For every batch row after the first, the first `shared` keys and values of each kv head are
    // copied from row 0. The full planes the reference reads then hold the shared run followed by
    // that row's own keys.
    for (std::int64_t b = 1; b < c.batch; ++b)
        for (std::int64_t h = 0; h < c.kvHeads; ++h) {
            std::copy_n(k.begin() + h * plane, c.shared * d, k.begin() + (b * c.kvHeads + h) * plane);
            std::copy_n(v.begin() + h * plane, c.shared * d, v.begin() + (b * c.kvHeads + h) * plane);
        }
    const auto extra = randomValues(std::size_t(c.queryRows * c.keyRows), 7);
    const float scale = 1.0f / std::sqrt(float(c.headDim));
    std::vector<float> out(q.size());
    AttentionOptions options;
    options.scale = scale;
    options.causal = c.causal;
    options.queryBlockRows = c.block;
    if (c.bias)
        options.bias = [&](std::int64_t, std::int64_t, std::int64_t q0, std::int64_t rows, float* logits) {
            for (std::int64_t i = 0; i < rows * c.keyRows; ++i)
                logits[i] += extra[std::size_t(q0 * c.keyRows + i)];
        };
    // Shared keys and values are read from row 0's planes with a batch stride of 0, so every batch
    // row sees the same run.
    options.shared = {{k.data(), 0, plane, d}, {v.data(), 0, plane, d}, c.shared};
    // Each view gives a base pointer and then batch, head and row strides. The own keys start
    // after the shared ones in each plane.
    attention({c.batch, c.heads, c.kvHeads, c.queryRows, c.keyRows, d},
              {q.data(), c.heads * c.queryRows * d, c.queryRows * d, d},
              {k.data() + c.shared * d, c.kvHeads * plane, plane, d},
              {v.data() + c.shared * d, c.kvHeads * plane, plane, d},
              {out.data(), c.heads * c.queryRows * d, c.queryRows * d, d}, options);

    std::vector<double> expected(q.size());
    for (std::int64_t b = 0; b < c.batch; ++b)
        for (std::int64_t h = 0; h < c.heads; ++h) {
            // Query head h reads kv head h / (heads / kvHeads). For example, with 4 heads over 2
            // kv heads, heads 0 and 1 read kv head 0 and heads 2 and 3 read kv head 1.
            const std::int64_t kvh = h / (c.heads / c.kvHeads);
            const float* qh = q.data() + (b * c.heads + h) * c.queryRows * d;
            const float* kh = k.data() + (b * c.kvHeads + kvh) * c.keyRows * d;
            const float* vh = v.data() + (b * c.kvHeads + kvh) * c.keyRows * d;
            auto logits = productTransposed(widen(qh, std::size_t(c.queryRows * d)),
                                            widen(kh, std::size_t(c.keyRows * d)), c.queryRows, c.keyRows, d);
            for (std::int64_t i = 0; i < c.queryRows; ++i)
                for (std::int64_t j = 0; j < c.keyRows; ++j) {
                    double& l = logits[std::size_t(i * c.keyRows + j)];
                    l = l * scale + (c.bias ? extra[std::size_t(i * c.keyRows + j)] : 0.0);
                    // The query rows are taken as the last of the keys. With 3 query rows and 11
                    // keys, row 0 sees keys 0 to 8 and row 2 sees all 11.
                    if (c.causal && j > c.keyRows - c.queryRows + i)
                        l = -INFINITY;
                }
            softmaxRows(logits, c.queryRows, c.keyRows);
            for (std::int64_t i = 0; i < c.queryRows; ++i)
                for (std::int64_t t = 0; t < d; ++t) {
                    double s = 0;
                    for (std::int64_t j = 0; j < c.keyRows; ++j)
                        s += logits[std::size_t(i * c.keyRows + j)] * vh[j * d + t];
                    expected[std::size_t(((b * c.heads + h) * c.queryRows + i) * d + t)] = s;
                }
        }
    EXPECT_LT(maxRelativeError(out, expected), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(
    Masks, Attention,
    ::testing::Values(AttentionCase{1, 2, 2, 7, 7, 8, 256, false, false},
                      AttentionCase{2, 4, 2, 9, 9, 4, 4, true, false},   // grouped heads, blocks
                      AttentionCase{1, 3, 1, 3, 11, 8, 2, true, false},  // new rows after cached ones
                      AttentionCase{1, 2, 2, 1, 5, 4, 256, false, false},
                      AttentionCase{2, 2, 1, 6, 6, 4, 4, false, true},
                      // a batched decode step over a shared prompt, and several new rows after one
                      AttentionCase{3, 4, 2, 1, 12, 8, 256, false, false, 9},
                      AttentionCase{2, 2, 2, 3, 10, 4, 2, true, false, 6},
                      AttentionCase{2, 2, 1, 1, 5, 4, 256, false, false, 5}));

TEST(Attention, RejectsHeadsThatDoNotDivideAndMoreSharedKeysThanKeys) {
    std::vector<float> buf(64);
    // 3 query heads cannot be spread evenly over 2 kv heads.
    EXPECT_THROW(attention({1, 3, 2, 1, 1, 4}, {buf.data(), 0, 4, 4}, {buf.data(), 0, 4, 4},
                           {buf.data(), 0, 4, 4}, {buf.data(), 0, 4, 4}, {}),
                 std::invalid_argument);
    AttentionOptions moreSharedThanKeys;
    // Two shared keys are given where there is only one key in all.
    moreSharedThanKeys.shared = {{buf.data(), 0, 4, 4}, {buf.data(), 0, 4, 4}, 2};
    EXPECT_THROW(attention({1, 1, 1, 1, 1, 4}, {buf.data(), 0, 4, 4}, {buf.data(), 0, 4, 4},
                           {buf.data(), 0, 4, 4}, {buf.data(), 0, 4, 4}, moreSharedThanKeys),
                 std::invalid_argument);
}

TEST(Norms, MatchDoubleReference) {
    const std::int64_t rows = 3, width = 17;
    const auto x = randomValues(std::size_t(rows * width), 8, 3.0f);
    const auto w = randomValues(std::size_t(width), 9);
    const auto b = randomValues(std::size_t(width), 10);
    // These are copies, because each norm works in place on its own buffer.
    auto rms = x, layer = x;
    ops::rmsNorm(rms.data(), rows, width, w.data(), 1e-6f);
    ops::layerNorm(layer.data(), rows, width, w.data(), b.data(), 1e-5f);
    std::vector<double> rmsRef(x.size()), layerRef(x.size());
    // The reference takes the per-row mean of squares, the mean and the population variance in
    // double.
    for (std::int64_t r = 0; r < rows; ++r) {
        double sq = 0, mean = 0, var = 0;
        for (std::int64_t i = 0; i < width; ++i) {
            sq += double(x[r * width + i]) * x[r * width + i];
            mean += x[r * width + i];
        }
        mean /= width;
        for (std::int64_t i = 0; i < width; ++i) var += (x[r * width + i] - mean) * (x[r * width + i] - mean);
        for (std::int64_t i = 0; i < width; ++i) {
            rmsRef[r * width + i] = x[r * width + i] / std::sqrt(sq / width + 1e-6) * w[i];
            layerRef[r * width + i] = (x[r * width + i] - mean) / std::sqrt(var / width + 1e-5) * w[i] + b[i];
        }
    }
    EXPECT_LT(maxRelativeError(rms, rmsRef), 1e-5);
    EXPECT_LT(maxRelativeError(layer, layerRef), 1e-5);
}

struct RopeCase {
    bool traditional;
    std::int64_t offset;
};

class Rope : public ::testing::TestWithParam<RopeCase> {};

TEST_P(Rope, RotatesPairsByPositionTimesFrequency) {
    const auto& c = GetParam();
    const std::int64_t d = 8, heads = 2, positions = 3;
    const auto x = randomValues(std::size_t(d * heads * positions), 11);
    auto y = x;
    // There are two heads per position, so the 6 vectors cover 3 positions and rows 0 and 1 share
    // the first one.
    ops::rope(y.data(), heads * positions, d, heads, c.offset, 10000.0f, c.traditional);
    std::vector<double> expected(x.size());
    for (std::int64_t r = 0; r < heads * positions; ++r)
        for (std::int64_t j = 0; j < d / 2; ++j) {
            // The position is offset + r / heads, which matches passing heads as
            // vectorsPerPosition.
            const double angle = double(c.offset + r / heads) * std::pow(10000.0, -2.0 * j / d);
            const std::int64_t a = c.traditional ? 2 * j : j, b = c.traditional ? 2 * j + 1 : j + d / 2;
            const double x1 = x[r * d + a], x2 = x[r * d + b];
            expected[r * d + a] = x1 * std::cos(angle) - x2 * std::sin(angle);
            expected[r * d + b] = x1 * std::sin(angle) + x2 * std::cos(angle);
        }
    EXPECT_LT(maxRelativeError(y, expected), 1e-5);
}

// Both pairings are tested at position 0 and at later positions, 7 and 1500, where the angles are
// large.
INSTANTIATE_TEST_SUITE_P(Layouts, Rope,
                         ::testing::Values(RopeCase{false, 0}, RopeCase{true, 0}, RopeCase{false, 1500},
                                           RopeCase{true, 7}));

TEST(Activations, MatchDoubleReference) {
    const auto x = randomValues(64, 12, 6.0f);
    const auto up = randomValues(64, 13);
    auto gelu = x, quick = x, swi = x;
    ops::gelu(gelu.data(), 64);
    ops::quickGelu(quick.data(), 64);
    ops::swiGLU(swi.data(), up.data(), 64);
    std::vector<double> geluRef(64), quickRef(64), swiRef(64);
    for (int i = 0; i < 64; ++i) {
        const double v = x[i];
        geluRef[i] = 0.5 * v * (1 + std::erf(v / std::sqrt(2.0)));
        quickRef[i] = v / (1 + std::exp(-1.702 * v));
        swiRef[i] = v / (1 + std::exp(-v)) * up[i];
    }
    EXPECT_LT(maxRelativeError(gelu, geluRef), 1e-6);
    EXPECT_LT(maxRelativeError(quick, quickRef), 1e-6);
    EXPECT_LT(maxRelativeError(swi, swiRef), 1e-6);
}

TEST(Activations, SoftmaxOfAllMinusInfinityIsZero) {
    std::vector<float> row{-INFINITY, -INFINITY, -INFINITY};
    ops::softmax(row.data(), 1, 3);
    // A row with no finite logit gives zeros, not NaN.
    EXPECT_EQ(row, (std::vector<float>{0, 0, 0}));
}

// The softmax maximum and exponential: e^x close over the whole range softmax feeds it,
// 0 below the normal range and for minus infinity, and the same bits for an element
// whether it falls in a vector body or a row's tail.
TEST(Activations, SoftmaxExponentialMatchesDoubleAndIsTheSameOnEveryPath) {
    std::vector<float> x;
    // The inputs step by 0.0137 from 0 down to −87, followed by chosen points: −0, tiny negatives,
    // −87.33 and just below it, −100 and minus infinity.
    for (float v = 0.0f; v > -87.0f; v -= 0.0137f) x.push_back(v);
    for (float v : {-0.0f, -1e-30f, -1e-7f, -0.34657359f, -0.34657360f, -87.33f, -87.34f, -100.0f, -INFINITY})
        x.push_back(v);
    for (float v : x) {
        // Below the cutoff the expected value is 0. Everywhere else the result must be within 4e-7
        // relative of the double exp.
        const double expected = v < -87.33f ? 0.0 : std::exp(double(v));
        EXPECT_NEAR(kernels::expNonPositive(v), expected, expected * 4e-7) << "x = " << v;
    }
    EXPECT_TRUE(std::isnan(kernels::expNonPositive(NAN)));
    // Dropping 0, 3 or 7 trailing values changes how many elements are left over after the last
    // full group of 8.
    for (std::size_t tail : {0, 3, 7}) {
        std::vector<float> row(x.begin(), x.end() - std::ptrdiff_t(tail));
        const float shift = 0.5f;
        // Adding shift raises the values by 0.5, so the kernel's v − shift brings them back to ≤
        // 0.
        for (float& v : row) v += shift;
        for (std::size_t at : {row.size() / 3, row.size() - 1}) {  // a maximum in the body, then last
            std::vector<float> peaked = row;
            // 2.0 is larger than every other value. It is placed once a third of the way in and
            // once as the last element.
            peaked[at] = 2.0f;
            EXPECT_EQ(kernels::maximum(peaked.data(), std::int64_t(peaked.size())), 2.0f);
        }
        double reference = 0;
        for (float v : row) reference += kernels::expNonPositive(v - shift);
        const float sum = kernels::exponentiateShifted(row.data(), std::int64_t(row.size()), shift);
        for (std::size_t i = 0; i < row.size(); ++i) {
            // The expected value repeats the rounding of (x + shift) − shift that the kernel
            // performs, so exact equality is a fair test.
            const float expected = kernels::expNonPositive((x[i] + shift) - shift);
            ASSERT_EQ(row[i], expected) << "element " << i << " of " << row.size();
        }
        // The sum is checked only to 1e-5 relative, because its additions may come in a different
        // order.
        EXPECT_NEAR(sum, reference, reference * 1e-5);
    }
}

struct ConvCase {
    std::int64_t height, width, in, out, kernel, stride, padding;
    bool bias;
};

class Convolution : public ::testing::TestWithParam<ConvCase> {};

TEST_P(Convolution, MatchesDirectDoubleReference) {
    const auto& c = GetParam();
    const Tensor input = randomTensor({2, c.height, c.width, c.in}, 14);
    const auto w = randomValues(std::size_t(c.out * c.kernel * c.kernel * c.in), 15);
    const auto bias = randomValues(std::size_t(c.out), 16);
    // Each output channel's weight row flattens [kernel, kernel, in], in the same order the
    // reference indexes it.
    const WeightMatrix weight(Tensor::fromFloats({c.out, c.kernel * c.kernel * c.in}, w));
    const Tensor y = conv2d(input, weight, c.bias ? bias.data() : nullptr, {c.kernel, c.stride, c.padding});
    // The output size is (H + 2·padding − kernel) / stride + 1. The patch case gives (8 − 4) / 4 +
    // 1 = 2, and the stride-2 case gives (7 + 2 − 3) / 2 + 1 = 4.
    const std::int64_t oh = (c.height + 2 * c.padding - c.kernel) / c.stride + 1;
    const std::int64_t ow = (c.width + 2 * c.padding - c.kernel) / c.stride + 1;
    ASSERT_EQ(y.shape(), (Shape{2, oh, ow, c.out}));
    std::vector<double> expected(std::size_t(y.numel()));
    const float* in = input.data<float>();
    for (std::int64_t b = 0; b < 2; ++b)
        for (std::int64_t oy = 0; oy < oh; ++oy)
            for (std::int64_t ox = 0; ox < ow; ++ox)
                for (std::int64_t o = 0; o < c.out; ++o) {
                    double s = c.bias ? bias[o] : 0.0;
                    for (std::int64_t ky = 0; ky < c.kernel; ++ky)
                        for (std::int64_t kx = 0; kx < c.kernel; ++kx) {
                            const std::int64_t yy = oy * c.stride + ky - c.padding,
                                               xx = ox * c.stride + kx - c.padding;
                            // Positions that fall in the padding add nothing, which is the effect
                            // of zero padding.
                            if (yy < 0 || yy >= c.height || xx < 0 || xx >= c.width)
                                continue;
                            for (std::int64_t i = 0; i < c.in; ++i)
                                s += double(in[((b * c.height + yy) * c.width + xx) * c.in + i]) *
                                     w[((o * c.kernel + ky) * c.kernel + kx) * c.in + i];
                        }
                    expected[std::size_t(((b * oh + oy) * ow + ox) * c.out + o)] = s;
                }
    EXPECT_LT(maxRelativeError(values(y), expected), 1e-5);
}

INSTANTIATE_TEST_SUITE_P(Kernels, Convolution,
                         ::testing::Values(ConvCase{8, 8, 3, 5, 4, 4, 0, true},     // patch embedding
                                           ConvCase{5, 6, 7, 4, 1, 1, 0, false},    // 1×1
                                           ConvCase{6, 5, 3, 4, 3, 1, 1, false},    // 3×3 same size
                                           ConvCase{7, 7, 4, 6, 3, 2, 1, false}));  // 3×3 stride 2

TEST(Convolution, RejectsChannelsThatDoNotMatchTheWeight) {
    // The weight describes a 3×3 kernel over 3 channels, which is 27 columns, but the input has 2
    // channels.
    const WeightMatrix weight(Tensor::floats({2, 9 * 3}));
    EXPECT_THROW(conv2d(Tensor::floats({1, 4, 4, 2}), weight, nullptr, {3, 1, 1}), std::invalid_argument);
}

}  // namespace
}  // namespace qv::model
