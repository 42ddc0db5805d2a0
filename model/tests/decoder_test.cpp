/*
 * Tests the language model's key/value cache, layer selection and forward passes on tiny random
 * models. Cache cases cover capacity growth in steps, keeping stored positions, replicating and
 * pruning rows, and a single-row prompt shared by replicated rows until a later replication folds
 * it into each row. Model cases cover configuration checks, cached incremental decoding against
 * one full pass, batch rows matching lone rows, and embeddings matching token ids. They also check
 * mixture-of-experts routing weights, and SwitchGLU's pair-by-pair and grouped paths, with and
 * without a block run alongside.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "model/nn/switch_layers.h"
#include "model/tensor/tests/reference.h"
#include "model/tests/tiny_model.h"
#include "model/text/kv_cache.h"
#include "model/text/language_model.h"
#include "model/weights/parameter_update.h"

namespace qv::model {
namespace {

using namespace testing;

// Shaped rows × 2 heads × positions × 4 values per position, all set to one value so stored
// positions can be told apart.
Tensor keysOf(std::int64_t rows, std::int64_t positions, float value = 1.0f) {
    Tensor t = Tensor::floats({rows, 2, positions, 4});
    std::fill_n(t.mutableData<float>(), t.numel(), value);
    return t;
}

struct GrowthCase {
    std::vector<std::int64_t> updates;
    std::int64_t capacity, offset;
};

class CacheGrowth : public ::testing::TestWithParam<GrowthCase> {};

// Feeds the updates in order; the last fetch length must equal the final offset.
TEST_P(CacheGrowth, GrowsInWholeSteps) {
    TessalySVGKVCache cache;
    std::int64_t fetched = 0;
    for (std::int64_t n : GetParam().updates)
        fetched = cache.updateAndFetch(keysOf(1, n), keysOf(1, n)).length;
    EXPECT_EQ(cache.capacity(), GetParam().capacity);
    EXPECT_EQ(cache.offset(), GetParam().offset);
    EXPECT_EQ(fetched, GetParam().offset);
}

std::vector<std::int64_t> promptThenSteps(std::int64_t steps) {
    std::vector<std::int64_t> u{1060};
    u.insert(u.end(), std::size_t(steps), 1);
    return u;
}

// Every expected capacity equals the offset before the overflowing update plus that update rounded
// up to whole steps of 1024. So 1060 gives 0 + 2048. 1500 then 600 gives 1500 + 1024 = 2524.
// Position 2049 needs 2048 + 1024 = 3072. 1024 then 1 gives 2048.
INSTANTIATE_TEST_SUITE_P(Cases, CacheGrowth,
                         ::testing::Values(GrowthCase{{1060}, 2048, 1060},
                                           GrowthCase{promptThenSteps(988), 2048, 2048},
                                           GrowthCase{promptThenSteps(989), 3072, 2049},
                                           GrowthCase{{1500, 600}, 2524, 2100},
                                           GrowthCase{{1024, 1}, 2048, 1025}));

TEST(KVCache, KeepsStoredPositionsAcrossGrowthAndRows) {
    TessalySVGKVCache cache;
    cache.updateAndFetch(keysOf(1, 1500, 2.0f), keysOf(1, 1500, 3.0f));
    const auto c = cache.updateAndFetch(keysOf(1, 600, 5.0f), keysOf(1, 600, 7.0f));
    // headStride skips to the second head. Position 1499 still holds the first update's 2 after
    // growth, and position 1500 holds the second update's 5.
    EXPECT_EQ(c.keys.data[c.keys.headStride + 1499 * 4], 2.0f);
    EXPECT_EQ(c.keys.data[c.keys.headStride + 1500 * 4], 5.0f);
    EXPECT_EQ(c.values.data[2099 * 4 + 3], 7.0f);
}

TEST(KVCache, ReplicatesAndPrunesRowsWithoutMovingTheOffset) {
    TessalySVGKVCache empty;
    // Replicating an empty cache leaves it empty.
    empty.replicate(4);
    EXPECT_TRUE(empty.empty());
    TessalySVGKVCache cache;
    Tensor k = keysOf(3, 2);
    // Each row holds 2 heads × 2 positions × 4 = 16 floats, filled with its own row index.
    for (std::int64_t r = 0; r < 3; ++r) std::fill_n(k.mutableData<float>() + r * 16, 16, float(r));
    cache.updateAndFetch(k, k);
    cache.replicate(1);
    EXPECT_EQ(cache.rows(), 3);
    // prune keeps the listed rows in the listed order, so row 1 becomes the former row 2.
    cache.prune({0, 2});
    EXPECT_EQ(cache.rows(), 2);
    const auto c = cache.updateAndFetch(keysOf(2, 1, 9.0f), keysOf(2, 1, 9.0f));
    EXPECT_EQ(c.length, 3);
    EXPECT_EQ(c.keys.data[c.keys.batchStride], 2.0f);  // row 1 is the former row 2
    // replicate multiplies the row count, 2 × 4 = 8, without moving the offset.
    cache.replicate(4);
    EXPECT_EQ(cache.rows(), 8);
    EXPECT_EQ(cache.offset(), 3);
    EXPECT_THROW(cache.prune({8}), std::out_of_range);
    // An update whose row count differs from the cache's 8 rows is rejected.
    EXPECT_THROW(cache.updateAndFetch(keysOf(1, 1), keysOf(1, 1)), std::invalid_argument);
}

// One row's prompt becomes the shared positions of the candidates: stored once, it stays
// what every row reads ahead of its own positions through growth, pruning and a later
// replication of several rows.
TEST(KVCache, AReplicatedSingleRowIsSharedAndEveryRowStillReadsItsWholeSequence) {
    TessalySVGKVCache cache;
    cache.updateAndFetch(keysOf(1, 1000, 2.0f), keysOf(1, 1000, 3.0f));
    // The one-row prompt becomes shared: stored once, and not copied into each of the 3 rows.
    cache.replicate(3);
    EXPECT_EQ(cache.rows(), 3);
    EXPECT_EQ(cache.sharedLength(), 1000);
    Tensor step = keysOf(3, 30);
    // Each row's step holds 2 heads × 30 positions × 4 = 240 floats, filled with 10 + its row
    // index.
    for (std::int64_t r = 0; r < 3; ++r) std::fill_n(step.mutableData<float>() + r * 2 * 30 * 4, 2 * 30 * 4, float(10 + r));
    auto c = cache.updateAndFetch(step, step);
    // 1000 shared positions plus the 30-position step rounded up to 1024 gives 2024.
    EXPECT_EQ(cache.capacity(), 2024);  // grown past the first step as a single row would be
    EXPECT_EQ(c.length, 1030);
    EXPECT_EQ(c.shared.rows, 1000);
    EXPECT_EQ(c.shared.keys.data[c.shared.keys.headStride + 999 * 4], 2.0f);
    EXPECT_EQ(c.shared.values.data[3], 3.0f);
    // The rows' own keys start after the shared positions, so row 2's last step position is its
    // index 29.
    EXPECT_EQ(c.keys.data[2 * c.keys.batchStride + c.keys.headStride + 29 * 4], 12.0f);

    cache.prune({2, 0});
    c = cache.updateAndFetch(keysOf(2, 1, 9.0f), keysOf(2, 1, 9.0f));
    EXPECT_EQ(c.shared.rows, 1000);
    // Row 0 is now the former row 2, and the new position sits at own index 30 after the
    // 30-position step.
    EXPECT_EQ(c.keys.data[0], 12.0f);  // row 0 is the former row 2
    EXPECT_EQ(c.keys.data[c.keys.batchStride + 30 * 4], 9.0f);

    cache.replicate(2);
    // Replicating rows that have their own positions ends the sharing. Each copy then holds the
    // whole 1032-position sequence: 1000 + 30 + 1 + 1.
    EXPECT_EQ(cache.rows(), 4);
    EXPECT_EQ(cache.sharedLength(), 0);
    c = cache.updateAndFetch(keysOf(4, 1, 5.0f), keysOf(4, 1, 5.0f));
    EXPECT_EQ(c.shared.rows, 0);
    EXPECT_EQ(c.length, 1032);
    for (std::int64_t r = 0; r < 4; ++r) {
        const float* row = c.keys.data + r * c.keys.batchStride + c.keys.headStride;
        EXPECT_EQ(row[999 * 4], 2.0f) << r;
        // Each row is copied in place, giving [12, 12, 10, 10]: rows 0 and 1 come from the former
        // row 2, rows 2 and 3 from the former row 0.
        EXPECT_EQ(row[1029 * 4], r < 2 ? 12.0f : 10.0f) << r;
        EXPECT_EQ(row[1031 * 4], 5.0f) << r;
    }
}

TEST(LanguageModel, LayerKindsFollowTheConfiguration) {
    TessalySVGModelConfig::TextConfig c;
    // With the defaults, layer 0 is dense and layers 1 to 11 use experts. With a frequency of 2,
    // layer 1 turns dense and layer 2 keeps experts. Zero dense layers makes layer 0 use experts,
    // and zero routed experts turns every layer dense.
    EXPECT_FALSE(isMixtureOfExpertsLayer(c, 0));
    for (int i = 1; i < 12; ++i) EXPECT_TRUE(isMixtureOfExpertsLayer(c, i));
    c.moeLayerFreq = 2;
    EXPECT_FALSE(isMixtureOfExpertsLayer(c, 1));
    EXPECT_TRUE(isMixtureOfExpertsLayer(c, 2));
    c.firstKDenseReplace = 0;
    EXPECT_TRUE(isMixtureOfExpertsLayer(c, 0));
    c.nRoutedExperts = 0;
    EXPECT_FALSE(isMixtureOfExpertsLayer(c, 2));
}

TEST(LanguageModel, UnbuildableConfigurationsAreRejected) {
    TessalySVGModelConfig::TextConfig c;
    c.numAttentionHeads = 0;
    EXPECT_THROW(DeepseekLanguageModel{c}, std::invalid_argument);
    // Each case starts again from the defaults, so the one changed field is what fails the check.
    c = {};
    c.numKeyValueHeads = 3;
    EXPECT_THROW(DeepseekLanguageModel{c}, std::invalid_argument);
    c = {};
    c.numHiddenLayers = -1;
    EXPECT_THROW(DeepseekLanguageModel{c}, std::invalid_argument);
    c = {};
    c.hiddenSize = std::int64_t(1) << 40;
    EXPECT_THROW(DeepseekLanguageModel{c}, std::invalid_argument);
}

TEST(LanguageModel, NeedsTokensOrEmbeddings) {
    const auto model = randomModel(tinyConfig());
    try {
        model->languageModel().forwardHidden(std::nullopt, std::nullopt, nullptr);
        FAIL();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "Either inputs or inputsEmbeds must be supplied.");
    }
}

Tensor tokenIDs(const std::vector<std::int64_t>& ids, std::int64_t rows = 1) {
    // Lays the ids out row-major as rows × (size / rows) int64 tokens.
    Tensor t = Tensor::zeros(DType::I64, {rows, std::int64_t(ids.size()) / rows});
    std::copy(ids.begin(), ids.end(), t.mutableData<std::int64_t>());
    return t;
}

class IncrementalDecode : public ::testing::TestWithParam<bool> {};

// Decoding with the cache, a prompt pass then one position at a time, gives the hidden
// states of one pass over the whole sequence without a cache.
TEST_P(IncrementalDecode, EqualsTheFullForward) {
    auto config = tinyConfig();
    // The single parameter switches both RoPE layout and attention bias at once.
    config.languageConfig.ropeTraditional = GetParam();
    config.languageConfig.attentionBias = GetParam();
    const auto model = randomModel(config, QuantizationSpec{8, 32});
    const auto& lm = model->languageModel();
    std::vector<std::int64_t> ids(40);
    for (std::size_t i = 0; i < ids.size(); ++i) ids[i] = std::int64_t(i * 37 % 512);
    const Tensor full = lm.forwardHidden(tokenIDs(ids), std::nullopt, nullptr);

    std::vector<TessalySVGKVCache> caches(3);
    const std::int64_t prompt = 30, h = 64;
    // A 30-token prompt pass, then 10 single-token steps of 64 hidden values each. The stacked
    // outputs must match one uncached pass over all 40 tokens, and the first cache's offset must
    // reach 40.
    const Tensor first =
        lm.forwardHidden(tokenIDs({ids.begin(), ids.begin() + prompt}), std::nullopt, &caches);
    std::vector<float> incremental(first.data<float>(), first.data<float>() + first.numel());
    for (std::size_t i = std::size_t(prompt); i < ids.size(); ++i) {
        const Tensor step = lm.forwardHidden(tokenIDs({ids[i]}), std::nullopt, &caches);
        incremental.insert(incremental.end(), step.data<float>(), step.data<float>() + h);
    }
    EXPECT_EQ(caches[0].offset(), 40);
    EXPECT_LT(maxRelativeError(incremental, values(full)), 1e-4);
}

INSTANTIATE_TEST_SUITE_P(RopeLayouts, IncrementalDecode, ::testing::Bool());

TEST(LanguageModel, RowsOfABatchDecodeAsTheyWouldAlone) {
    const auto model = randomModel(tinyConfig(), QuantizationSpec{8, 32});
    const auto& lm = model->languageModel();
    const std::vector<std::int64_t> a{1, 2, 3, 4, 5, 6}, b{7, 8, 9, 10, 11, 12};
    std::vector<std::int64_t> both(a);
    both.insert(both.end(), b.begin(), b.end());
    std::vector<TessalySVGKVCache> caches(3);
    const auto joint = values(lm.forwardHidden(tokenIDs(both, 2), std::nullopt, &caches));
    const auto step = values(lm.forwardHidden(tokenIDs({20, 30}, 2), std::nullopt, &caches));
    std::vector<TessalySVGKVCache> alone(3);
    const auto first = values(lm.forwardHidden(tokenIDs(b), std::nullopt, &alone));
    const auto next = values(lm.forwardHidden(tokenIDs({30}), std::nullopt, &alone));
    // Row 1 of the batch starts at 6 positions × 64 values. Its prompt states and its step with
    // token 30 must match b decoded alone.
    EXPECT_LT(maxRelativeError(std::vector<float>(joint.begin() + 6 * 64, joint.end()), first), 1e-5);
    EXPECT_LT(maxRelativeError(std::vector<float>(step.begin() + 64, step.end()), next), 1e-5);
}

TEST(LanguageModel, EmbeddingsAndTokenIdsGiveTheSameStates) {
    const auto model = randomModel(tinyConfig());
    const auto& lm = model->languageModel();
    const std::vector<std::int64_t> ids{5, 9, 400};
    Tensor embeds = Tensor::floats({1, 3, 64});
    lm.model().embedTokens().lookup(ids.data(), 3, embeds.mutableData<float>());
    // The embedding path must give bit-identical states, not merely close ones.
    EXPECT_EQ(values(lm.forwardHidden(tokenIDs(ids), std::nullopt, nullptr)),
              values(lm.forwardHidden(std::nullopt, embeds, nullptr)));
}

TEST(MixtureOfExperts, RoutingWeightsAreTheRawProbabilitiesOfTheChosenExperts) {
    const auto model = randomModel(tinyConfig());
    const OfficialMoE* moe = model->languageModel().model().layers()[1].moe();
    ASSERT_NE(moe, nullptr);
    EXPECT_EQ(model->languageModel().model().layers()[0].moe(), nullptr);
    // The gate weight stays F32 in the random model, while the model itself uses quantised
    // weights.
    EXPECT_EQ(moe->gate().weight().dtype(), DType::F32);
    const auto x = randomValues(5 * 64, 3);
    const auto routing = moe->route(x.data(), 5);
    for (int t = 0; t < 5; ++t) {
        // With two experts per token, the weights are the chosen experts' raw probabilities, not
        // renormalised, so they sum to at most 1. The first is the larger, and the two experts
        // differ.
        EXPECT_LE(routing.weights[t * 2] + routing.weights[t * 2 + 1], 1.0f);
        EXPECT_GE(routing.weights[t * 2], routing.weights[t * 2 + 1]);
        EXPECT_NE(routing.experts[t * 2], routing.experts[t * 2 + 1]);
    }
}

class SwitchFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        // Expert ids must be below 8: id 8 throws out_of_range.
        glu = std::make_unique<SwitchGLU>(32, 16, 8, true);
        fillRandom(*glu, 20);
    }
    std::unique_ptr<SwitchGLU> glu;
};

// 63 pairs go pair by pair, 64 grouped by expert; the shared 63 give the same outputs.
TEST_F(SwitchFixture, PairByPairAndGroupedPathsAgree) {
    const std::int64_t tokens = 21, k = 3;
    const auto x = randomValues(std::size_t((tokens + 1) * 32), 4);
    std::vector<std::int64_t> experts(std::size_t((tokens + 1) * k));
    for (std::size_t i = 0; i < experts.size(); ++i) experts[i] = std::int64_t(i * 5 % 8);
    // Token 1's picks at indices 3 and 4 name the same expert, so both of its output rows must be
    // equal.
    experts[3] = experts[4];  // one token chooses the same expert twice
    const Tensor few = (*glu)(x.data(), tokens, experts.data(), k);       // 63 pairs
    const Tensor many = (*glu)(x.data(), tokens + 1, experts.data(), k);  // 66 pairs
    const auto a = values(few);
    const auto b = values(many);
    // The first 63 outputs of the 66-pair grouped run must match the pair-by-pair run.
    EXPECT_LT(maxRelativeError(a, std::vector<float>(b.begin(), b.begin() + std::ptrdiff_t(a.size()))), 1e-5);
    // Outputs stay per pair, tokens × picks × 32; they are not summed over the picks.
    EXPECT_EQ(few.shape(), (Shape{21, 3, 32}));
    for (int i = 0; i < 32; ++i) EXPECT_EQ(a[std::size_t(3 * 32 + i)], a[std::size_t(4 * 32 + i)]);
    std::vector<std::int64_t> bad{8};
    EXPECT_THROW((*glu)(x.data(), 1, bad.data(), 1), std::out_of_range);
}

// A block run alongside the experts (their shared experts) gives the bits it gives alone,
// whether its products join the experts' passes (few pairs) or run after them (many), and
// leaves the experts' outputs as they are without it.
TEST_F(SwitchFixture, ABlockAlongsideGivesItsOwnBits) {
    DeepseekMLP shared(32, 24);
    fillRandom(shared, 40);
    // 2 tokens give 6 pairs and 30 tokens give 90, so the block runs once on each side of the 63
    // to 64 pair threshold.
    for (const std::int64_t tokens : {std::int64_t(2), std::int64_t(30)}) {
        const std::int64_t k = 3;
        const auto x = randomValues(std::size_t(tokens * 32), 5);
        std::vector<std::int64_t> experts(std::size_t(tokens * k));
        for (std::size_t i = 0; i < experts.size(); ++i) experts[i] = std::int64_t(i * 3 % 8);
        std::vector<float> alone(std::size_t(tokens * 32)), alongside(alone.size());
        shared.forward(x.data(), tokens, alone.data());
        const GatedBlock block = shared.block();
        const Tensor with = (*glu)(x.data(), tokens, experts.data(), k, &block, alongside.data());
        // The block's output must equal its lone forward pass bit for bit, and the experts' output
        // must equal a run without the block.
        EXPECT_EQ(alongside, alone) << tokens << " tokens";
        EXPECT_EQ(values(with), values((*glu)(x.data(), tokens, experts.data(), k))) << tokens << " tokens";
    }
}

}  // namespace
}  // namespace qv::model
