#include <gtest/gtest.h>

#include <random>

#include "model/greedy_head.h"
#include "model/tensor/tests/reference.h"
#include "model/weights/parameter_update.h"

namespace qv::model {
namespace {

using namespace testing;

constexpr std::int64_t kVocab = 512, kHidden = 128;

// An output layer whose rows come in near-ties, so the 4-bit screen often ranks the wrong
// row first, and with two identical rows for exact ties.
std::unique_ptr<Linear> outputLayer(bool quantised) {
    auto lm = std::make_unique<Linear>(kHidden, kVocab, false);
    if (quantised)
        lm->quantize(8, 32);
    std::vector<float> w = randomValues(std::size_t(kVocab * kHidden), 1, 0.1f);
    const auto base = randomValues(std::size_t(kHidden), 2, 0.1f);
    for (std::int64_t r = 0; r < 64; ++r)
        for (std::int64_t c = 0; c < kHidden; ++c)
            w[std::size_t(r * kHidden + c)] = base[std::size_t(c)] + 0.002f * w[std::size_t(r * kHidden + c)];
    std::copy_n(w.begin() + 10 * kHidden, kHidden, w.begin() + 40 * kHidden);  // row 40 = row 10
    std::map<std::string, Tensor> tensors;
    if (quantised) {
        const QuantizedMatrix q = quantizeMatrix(w.data(), kVocab, kHidden, 8, 32);
        tensors = {{"lm.weight", q.packed}, {"lm.scales", q.scales}, {"lm.biases", q.biases}};
    } else {
        tensors = {{"lm.weight", Tensor::fromFloats({kVocab, kHidden}, w).toBFloat16()}};
    }
    updateParameters([&](ModuleVisitor& v) { lm->visit(v, "lm"); }, tensors);
    return lm;
}

class GreedyHeadChoice : public ::testing::TestWithParam<bool> {};

// Over 1000 random states the head picks the arg-max of the exact bf16-rounded logits,
// lowest id among equals, including the states where the screen's own winner is wrong.
TEST_P(GreedyHeadChoice, EqualsTheBruteForceArgMax) {
    const auto lm = outputLayer(GetParam());
    const GreedyHead head(*lm);
    EXPECT_EQ(head.groupSize(), GetParam() ? 32 : 64);
    std::mt19937 rng(3);
    std::normal_distribution<float> normal;
    int misranked = 0;
    for (int trial = 0; trial < 1000; ++trial) {
        std::vector<float> h(kHidden);
        for (auto& v : h) v = normal(rng);
        if (trial % 4 == 0)  // states along the shared direction make rows 0..63 compete
            for (std::int64_t c = 0; c < kHidden; ++c)
                h[std::size_t(c)] = 5.0f * std::copysign(1.0f, h[std::size_t(c)]);
        std::int64_t best = 0;
        float bestValue = -INFINITY;
        for (std::int64_t r = 0; r < kVocab; ++r) {
            const float v = head.exactLogit(r, h.data());
            if (v > bestValue) {
                best = r;
                bestValue = v;
            }
        }
        const auto screen = head.screen(h.data());
        const auto screenBest = std::max_element(screen.begin(), screen.end()) - screen.begin();
        misranked += screenBest != best;
        ASSERT_EQ(head(h.data()), best) << "trial " << trial;
    }
    EXPECT_GT(misranked, 0);
}

// The head skips every row whose screened value plus its bound falls short: the bound must
// hold in each row's worst direction, along the row's own screening error W − R.
TEST_P(GreedyHeadChoice, BoundHoldsAlongEachRowsScreeningError) {
    const auto lm = outputLayer(GetParam());
    const GreedyHead head(*lm);
    std::vector<float> exactRows(std::size_t(kVocab * kHidden)), screenRows(exactRows.size());
    lm->matrix().rowsAsFloat(0, kVocab, exactRows.data());
    for (std::int64_t c = 0; c < kHidden; ++c) {  // the copy's columns, one unit state at a time
        std::vector<float> unit(kHidden, 0.0f);
        unit[std::size_t(c)] = 1.0f;
        const auto column = head.screen(unit.data());
        for (std::int64_t r = 0; r < kVocab; ++r)
            screenRows[std::size_t(r * kHidden + c)] = column[std::size_t(r)];
    }
    int checked = 0;
    for (std::int64_t r = 0; r < kVocab; ++r) {
        std::vector<float> x(kHidden);
        double squares = 0;
        for (std::int64_t c = 0; c < kHidden; ++c) {
            const std::size_t i = std::size_t(r * kHidden + c);
            x[std::size_t(c)] = exactRows[i] - screenRows[i];
            squares += double(x[std::size_t(c)]) * double(x[std::size_t(c)]);
        }
        if (squares == 0)
            continue;
        ++checked;
        const float exact = head.exactLogit(r, x.data());  // bf16: its float lies at most a step below
        const float upper = head.screen(x.data())[std::size_t(r)] + head.boundOf(r, x.data());
        ASSERT_GE(upper, exact - std::fabs(exact) * 0x1p-7f) << "row " << r;
    }
    EXPECT_GT(checked, kVocab / 2);
}

INSTANTIATE_TEST_SUITE_P(Layers, GreedyHeadChoice, ::testing::Values(false, true));

// Two rows that are the same long vector lead with equal logits along it; the lower id wins
// whether they are screened in one block of rows or in two, the last one partial.
TEST(GreedyHead, EqualLogitsGoToTheLowerId) {
    struct Case {
        std::int64_t vocab, lower, higher;
    };
    for (const Case c : {Case{512, 100, 300}, Case{2560, 700, 2300}, Case{2560, 1023, 1024}}) {
        auto w = randomValues(std::size_t(c.vocab * kHidden), 6, 0.1f);
        const auto lead = randomValues(std::size_t(kHidden), 7, 1.0f);
        std::copy(lead.begin(), lead.end(), w.begin() + c.lower * kHidden);
        std::copy(lead.begin(), lead.end(), w.begin() + c.higher * kHidden);
        Linear lm(kHidden, c.vocab, false);
        updateParameters([&](ModuleVisitor& v) { lm.visit(v, ""); },
                         {{"weight", Tensor::fromFloats({c.vocab, kHidden}, w)}});
        const GreedyHead head(lm);
        EXPECT_EQ(head.exactLogit(c.lower, lead.data()), head.exactLogit(c.higher, lead.data()));
        EXPECT_EQ(head(lead.data()), c.lower) << c.lower << " and " << c.higher << " of " << c.vocab;
    }
}

// A width the byte screen does not take (not whole chunks of 64 columns) is screened in floats,
// and still picks the arg-max of the exact logits.
TEST(GreedyHead, AWidthOfPartChunksIsScreenedInFloatsAndStillExact) {
    const std::int64_t hidden = 96, vocab = 512;
    Linear lm(hidden, vocab, false);
    lm.quantize(8, 32);
    const auto w = randomValues(std::size_t(vocab * hidden), 21, 0.1f);
    const QuantizedMatrix q = quantizeMatrix(w.data(), vocab, hidden, 8, 32);
    updateParameters([&](ModuleVisitor& v) { lm.visit(v, ""); },
                     {{"weight", q.packed}, {"scales", q.scales}, {"biases", q.biases}});
    const GreedyHead head(lm);
    EXPECT_EQ(head.groupSize(), 32);
    for (std::uint32_t seed = 0; seed < 200; ++seed) {
        const auto h = randomValues(std::size_t(hidden), 100 + seed);
        std::int64_t best = 0;
        for (std::int64_t r = 1; r < vocab; ++r)
            if (head.exactLogit(r, h.data()) > head.exactLogit(best, h.data()))
                best = r;
        ASSERT_EQ(head(h.data()), best) << "state " << seed;
    }
}

TEST(GreedyHead, WidthsNoGroupDividesAreComputedExactly) {
    Linear lm(20, 256, false);
    updateParameters([&](ModuleVisitor& v) { lm.visit(v, ""); }, {{"weight", randomTensor({256, 20}, 4)}});
    const GreedyHead head(lm);
    EXPECT_EQ(head.groupSize(), 0);
    const auto h = randomValues(20, 5);
    const auto logits = head.screen(h.data());
    EXPECT_EQ(head(h.data()), std::max_element(logits.begin(), logits.end()) - logits.begin());
}

TEST(GreedyHead, ShapesOfOneStateGiveOneToken) {
    const auto lm = outputLayer(true);
    const GreedyHead head(*lm);
    const Tensor flat = randomTensor({kHidden}, 9);
    EXPECT_EQ(head(flat), head(flat.reshaped({1, kHidden})));
    EXPECT_THROW(head(randomTensor({kHidden + 1}, 9)), std::invalid_argument);
}

TEST(GreedyHead, VocabularyMustBeAMultipleOf256) {
    const Linear lm(1280, 129281, false);
    try {
        GreedyHead head(lm);
        FAIL();
    } catch (const GreedyHeadError& e) {
        EXPECT_STREQ(e.what(), "GreedyHead requires vocabulary size to be a multiple of 256 (got 129281).");
    }
}

}  // namespace
}  // namespace qv::model
