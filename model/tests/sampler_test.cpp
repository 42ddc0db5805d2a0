/*
 * Tests the token sampler's filters and draws, and the loop guard that stops repetitive
 * generation. The sampler tests feed logit rows through the repetition penalty, top-p, top-k and
 * sampleRow. The rows are often logs of chosen probabilities, so the results can be worked out by
 * hand, and survivors are the entries left above negative infinity. Random draws use
 * RowRandomState with fixed seeds, so every statistical check gives the same result on each run.
 * The wide-row and batched tests compare their results against single rows sampled on their own.
 * The loop guard tests push token sequences one at a time and record where push first returns true
 * and what reason it gives.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "model/sampling/loop_guard.h"
#include "model/sampling/token_sampler.h"

namespace qv::model {
namespace {

namespace S = SVGTokenSampler;
// Filters remove an entry by setting it to minus this value.
constexpr float kInf = std::numeric_limits<float>::infinity();

// Because the inputs are logs, a softmax at temperature 1 gives back the probabilities, scaled to
// sum to 1.
std::vector<float> logsOf(const std::vector<float>& probabilities) {
    std::vector<float> x;
    for (float p : probabilities) x.push_back(std::log(p));
    return x;
}

// Collects the indices still above negative infinity, which are the ones the filter kept.
std::set<int> survivors(const std::vector<float>& x) {
    std::set<int> kept;
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] != -kInf)
            kept.insert(int(i));
    return kept;
}

// Settings named "t" with nothing in the optional last field. By default there is no nucleus cut
// (topP 1), no top-k (0) and no penalty (1).
SamplingSettings sampled(float temperature, float topP = 1.0f, std::int64_t topK = 0, float penalty = 1.0f) {
    return {"t", temperature, topP, topK, penalty, std::nullopt};
}

TEST(TokenSampler, PenaltyActsOnSeenRawLogitsBySign) {
    std::vector<float> logits{2.2f, 0.0f, -1.0f, 3.0f};
    const std::vector<bool> seen{true, true, true, false};
    // Seen positive logits are divided by the penalty (2.2 / 1.1 = 2.0) and seen negative ones are
    // multiplied by it (-1.0 * 1.1 = -1.1). A zero stays zero, and unseen logits are untouched.
    S::applyRepetitionPenalty(logits, seen, 1.1f);
    EXPECT_FLOAT_EQ(logits[0], 2.0f);
    EXPECT_FLOAT_EQ(logits[1], 0.0f);
    EXPECT_FLOAT_EQ(logits[2], -1.1f);
    EXPECT_FLOAT_EQ(logits[3], 3.0f);

    std::vector<float> unchanged{2.2f, -1.0f};
    // A penalty of 1 leaves every value as it was.
    S::applyRepetitionPenalty(unchanged, {true, true}, 1.0f);
    EXPECT_EQ(unchanged, (std::vector<float>{2.2f, -1.0f}));
}

TEST(TokenSampler, PenaltyChangesTheGreedyChoice) {
    // 3.0 unseen beats 3.2 seen once 3.2 is divided by 1.1.
    const std::vector<float> logits{3.2f, 3.0f, -5.0f};
    const std::vector<bool> seen{true, false, false};
    EXPECT_EQ(S::sampleRow(logits, sampled(0, 1, 0, 1.0f), &seen, nullptr), 0);
    EXPECT_EQ(S::sampleRow(logits, sampled(0, 1, 0, 1.1f), &seen, nullptr), 1);
    // Without a seen mask no penalty applies, so 3.2 wins again.
    EXPECT_EQ(S::sampleRow(logits, sampled(0, 1, 0, 1.1f), nullptr, nullptr), 0);
}

TEST(TokenSampler, TemperatureNotAboveZeroIsTheArgMaxAndLeavesTheRandomStateAlone) {
    const std::vector<float> logits{0.1f, 4.0f, 3.9f, -2.0f};
    // Zero, negative and NaN temperatures all take the greedy path.
    for (float temperature : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN()}) {
        RowRandomState state(5), untouched(5);
        // Filters that would remove the arg-max are not applied to a greedy row.
        EXPECT_EQ(S::sampleRow(logits, sampled(temperature, 0.01f, 1), nullptr, &state), 1) << temperature;
        // The greedy path draws nothing, so the state still yields the same next value as a fresh
        // state with the same seed.
        EXPECT_EQ(state.nextUniform(), untouched.nextUniform()) << temperature;
    }
}

TEST(TokenSampler, NucleusKeepsTheSmallestSetReachingTheMarkOfTheRowsOwnMass) {
    struct Case {
        std::vector<float> probabilities;
        float topP;
        std::set<int> kept;
    };
    // The mark is topP times the row's mass, and entries are taken from the most probable down
    // until the mark is reached. For 0.5, 0.3, 0.2 at 0.7, the 0.5 alone falls short and 0.8
    // reaches it. A topP of 0, or of 1 or more, keeps the whole row.
    const std::vector<Case> cases{
        {{0.5f, 0.3f, 0.2f}, 0.7f, {0, 1}},
        {{0.5f, 0.3f, 0.2f}, 0.45f, {0}},
        {{0.3f, 0.2f, 0.5f}, 0.7f, {0, 2}},  // order in the row does not matter
        {{0.5f, 0.3f, 0.2f}, 0.0f, {0, 1, 2}},
        {{0.5f, 0.3f, 0.2f}, 1.0f, {0, 1, 2}},
        {{0.5f, 0.3f, 0.2f}, 1.5f, {0, 1, 2}},
        {{0.4f, 0.3f, 0.3f}, 0.5f, {0, 1, 2}},  // a tie with the last survivor survives
        {{0.25f, 0.15f, 0.1f}, 0.7f, {0, 1}},   // mass 0.5: the mark is 0.35, not 0.7
        {{0.9f, 0.05f, 0.05f}, 0.01f, {0}},     // the most probable always survives
    };
    for (const Case& c : cases) {
        std::vector<float> x = logsOf(c.probabilities);
        S::applyTopP(x, c.topP);
        EXPECT_EQ(survivors(x), c.kept) << "topP " << c.topP;
    }
}

TEST(TokenSampler, NucleusOverAWideRowFindsTheMarkPastTheFirstBlock) {
    // 300 equal entries and one large one: the mark falls deep into the tied tail.
    std::vector<float> probabilities(300, 0.5f / 300.0f);
    probabilities.push_back(0.5f);
    std::vector<float> x = logsOf(probabilities);
    S::applyTopP(x, 0.9f);
    EXPECT_EQ(survivors(x).size(), 301u);
    std::vector<float> y = logsOf(probabilities);
    S::applyTopP(y, 0.4f);
    EXPECT_EQ(survivors(y), (std::set<int>{300}));
}

TEST(TokenSampler, TopKKeepsExactlyKTheLargestTiesToLowerIds) {
    struct Case {
        std::vector<float> x;
        std::int64_t k;
        std::set<int> kept;
    };
    // Exactly k entries survive, and among equal values the lower ids are kept first, so of three
    // 4s with k = 2, ids 0 and 1 stay. A k of 0, a negative k, or k equal to the row width keeps
    // everything.
    const std::vector<Case> cases{
        {{1, 5, 3, 5, 2}, 2, {1, 3}},
        {{1, 5, 3, 5, 2}, 3, {1, 2, 3}},
        {{4, 4, 4, 1}, 2, {0, 1}},
        {{1, 5, 3, 5, 2}, 0, {0, 1, 2, 3, 4}},
        {{1, 5, 3, 5, 2}, -1, {0, 1, 2, 3, 4}},
        {{1, 5, 3, 5, 2}, 5, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        std::vector<float> x = c.x;
        S::applyTopK(x, c.k);
        EXPECT_EQ(survivors(x), c.kept) << "k " << c.k;
    }
}

TEST(TokenSampler, NucleusRunsBeforeTopKAndOnlySurvivorsAreDrawn) {
    // The probabilities are 0.05, 0.3, 0.15, 0.5. The 0.9 nucleus needs 0.5 + 0.3 + 0.15 = 0.95,
    // so it keeps ids 3, 1 and 2. Top-k 2 then leaves ids 3 and 1, and 300 seeded draws must reach
    // exactly those.
    const std::vector<float> logits = logsOf({0.05f, 0.3f, 0.15f, 0.5f});
    RowRandomState state(3);
    std::set<std::int64_t> drawn;
    for (int i = 0; i < 300; ++i) drawn.insert(S::sampleRow(logits, sampled(1.0f, 0.9f, 2), nullptr, &state));
    EXPECT_EQ(drawn, (std::set<std::int64_t>{1, 3}));
    // The nucleus alone keeps the third most probable too.
    std::set<std::int64_t> nucleusOnly;
    for (int i = 0; i < 300; ++i)
        nucleusOnly.insert(S::sampleRow(logits, sampled(1.0f, 0.9f), nullptr, &state));
    EXPECT_EQ(nucleusOnly, (std::set<std::int64_t>{1, 2, 3}));
}

TEST(TokenSampler, DrawsFollowTheTemperedProbabilities) {
    // 0.75 / 0.25 at temperature 1; at 0.5 the odds square to 9 : 1.
    const std::vector<float> logits = logsOf({0.75f, 0.25f});
    for (const auto& [temperature, share] : std::map<float, double>{{1.0f, 0.75}, {0.5f, 0.9}}) {
        RowRandomState state(17);
        int first = 0;
        // Each temperature starts from seed 17. Over 4000 draws the share of id 0 must come within
        // 0.03 of 0.75, or of 0.9 (0.5625 against 0.0625) at temperature 0.5.
        const int draws = 4000;
        for (int i = 0; i < draws; ++i)
            first += S::sampleRow(logits, sampled(temperature), nullptr, &state) == 0;
        EXPECT_NEAR(double(first) / draws, share, 0.03) << temperature;
    }
}

TEST(TokenSampler, TemperatureClampAndSeededStreams) {
    // Positive temperatures below 0.01 are raised to 0.01. Zero and negative values pass through
    // unchanged, so they still select the greedy path.
    for (const auto& [in, out] :
         std::map<float, float>{{0.005f, 0.01f}, {0.0f, 0.0f}, {-1.0f, -1.0f}, {0.01f, 0.01f}, {0.5f, 0.5f}})
        EXPECT_EQ(S::clampTemperature(in), out) << in;

    // In a flat row all 256 ids are equally likely, so the 40 tokens depend only on the random
    // stream: the same seed repeats the stream and another seed changes it.
    std::vector<float> flat(256, 0.0f);
    const auto stream = [&](std::uint32_t seed, float temperature) {
        RowRandomState state(seed);
        std::vector<std::int64_t> tokens;
        for (int i = 0; i < 40; ++i)
            tokens.push_back(S::sampleRow(flat, sampled(temperature), nullptr, &state));
        return tokens;
    };
    EXPECT_EQ(stream(11, 0.7f), stream(11, 0.7f));
    EXPECT_NE(stream(11, 0.7f), stream(29, 0.7f));
    // Below the minimum the row is sampled as at the minimum, not taken greedily.
    const std::vector<float> close{0.0f, 0.001f};
    RowRandomState a(8), b(8);
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(S::sampleRow(close, sampled(0.005f), nullptr, &a),
                  S::sampleRow(close, sampled(0.01f), nullptr, &b));
}

// A vocabulary-wide row is worked on in pieces on the pool: the penalty, the nucleus and the
// draw must still see the row whole, with the mass spread over its far ends.
TEST(TokenSampler, AVocabularyWideRowIsFilteredAndDrawnAsAWhole) {
    const std::size_t width = 40'000;
    // The heavy ids sit at the start, the middle and the end of a 40,000-wide row, and every other
    // id has probability 1e-9.
    const std::vector<std::size_t> heavy{3, 20'001, width - 1};
    std::vector<float> probabilities(width, 1e-9f);
    probabilities[heavy[0]] = 0.5f;
    probabilities[heavy[1]] = 0.3f;
    probabilities[heavy[2]] = 0.2f;
    const std::vector<float> logits = logsOf(probabilities);

    std::vector<float> x = logits;
    // At topP 0.75, the 0.5 alone falls short and 0.5 + 0.3 reaches the mark, so ids 3 and 20,001
    // survive.
    S::applyTopP(x, 0.75f);
    EXPECT_EQ(survivors(x), (std::set<int>{int(heavy[0]), int(heavy[1])}));

    std::map<std::int64_t, int> drawn;
    RowRandomState state(5);
    const int draws = 1500;
    // At 0.99 all three heavy ids are needed (0.5 + 0.3 + 0.2) and the tiny tail is cut. Only
    // those three are drawn, each within 0.04 of its probability over 1500 draws.
    for (int i = 0; i < draws; ++i) ++drawn[S::sampleRow(logits, sampled(1.0f, 0.99f), nullptr, &state)];
    EXPECT_EQ(drawn.size(), 3u);
    for (std::size_t k = 0; k < heavy.size(); ++k)
        EXPECT_NEAR(double(drawn[std::int64_t(heavy[k])]) / draws, probabilities[heavy[k]], 0.04) << heavy[k];

    // The last id seen, penalised, loses to the first one.
    std::vector<float> level(width, -5.0f);
    level[0] = 1.0f;
    level[width - 1] = 1.05f;
    std::vector<bool> seen(width, false);
    seen[width - 1] = true;
    // With a penalty of 1.1 the last id's 1.05 becomes about 0.955, which is below id 0's 1.0.
    // Without a penalty the last id wins.
    EXPECT_EQ(S::sampleRow(level, sampled(0, 1, 0, 1.1f), &seen, nullptr), 0);
    EXPECT_EQ(S::sampleRow(level, sampled(0), &seen, nullptr), std::int64_t(width - 1));
}

// A batched decode samples its candidates together: each row must draw what it draws alone,
// whatever the settings of the rows beside it.
TEST(TokenSampler, RowsSampledTogetherDrawAsEachAlone) {
    const std::size_t vocab = 20'000;
    // The five rows mix greedy, nucleus, penalty, top-k and plain sampling settings.
    const std::vector<SamplingSettings> settings{sampled(0), sampled(0.25f, 0.95f), sampled(0.5f, 0.92f, 0, 1.05f),
                                                 sampled(0.45f, 0.92f, 50, 1.08f), sampled(1.0f)};
    std::vector<float> logits(settings.size() * vocab);
    // The formula gives integers from -1000 to 1000 in no simple order, and dividing by 200
    // spreads the logits over -5 to 5. Every seventh id is marked seen.
    for (std::size_t i = 0; i < logits.size(); ++i) logits[i] = float(int(i * 2654435761u % 2001) - 1000) / 200.0f;
    std::vector<bool> seen(vocab, false);
    for (std::size_t i = 0; i < vocab; i += 7) seen[i] = true;

    std::vector<RowRandomState> together, alone;
    for (std::size_t r = 0; r < settings.size(); ++r) {
        // Each row gets two states with the same seed, one used in the batch and one used alone,
        // so after every draw both streams must have advanced equally.
        together.emplace_back(std::uint32_t(40 + r));
        alone.emplace_back(std::uint32_t(40 + r));
    }
    for (int draw = 0; draw < 20; ++draw) {
        std::vector<S::RowToSample> rows;
        for (std::size_t r = 0; r < settings.size(); ++r) rows.push_back({&settings[r], &seen, &together[r]});
        const std::vector<std::int64_t> batch = S::sampleRows(logits, rows);
        ASSERT_EQ(batch.size(), settings.size());
        for (std::size_t r = 0; r < settings.size(); ++r)
            ASSERT_EQ(batch[r], S::sampleRow(std::span<const float>(logits).subspan(r * vocab, vocab), settings[r],
                                             &seen, &alone[r]))
                << "row " << r << ", draw " << draw;
    }
}

// ---- loop guard -----------------------------------------------------------------------

std::vector<std::int64_t> cycle(int period, int length, std::int64_t first = 100) {
    // Position i holds first + i % period, so cycle(3, 7) gives 100, 101, 102, 100, 101, 102, 100.
    std::vector<std::int64_t> tokens;
    for (int i = 0; i < length; ++i) tokens.push_back(first + i % period);
    return tokens;
}

TEST(LoopGuardTest, TripsAtTheFirstTokenThatCompletesALoop) {
    struct Case {
        std::string name;
        std::vector<std::int64_t> tokens;
        int tripsAt;  // 1-based position of the first true; 0: never
        std::string reason;
    };
    std::vector<std::int64_t> runs(27, 7);
    runs.push_back(8);
    runs.insert(runs.end(), 27, 7);
    std::vector<std::int64_t> noisyThenAB = cycle(60, 60, 500);
    const auto ab = cycle(2, 60);
    noisyThenAB.insert(noisyThenAB.end(), ab.begin(), ab.end());
    // A single token trips the guard at its 28th consecutive repeat, while two runs of 27 split by
    // another token never trip it. In these cases a periodic loop trips once its span reaches the
    // larger of 48 and four periods: 48 for periods 2 and 3, 52 for 13 and 96 for 24. The cycles
    // of 5 and 7 are reported as periods 15 and 14, and a 25-cycle never trips within 400 tokens.
    // After 60 noise tokens, an AB loop trips at 108, and the reported span counts only the loop.
    const std::vector<Case> cases{
        {"28 equal", std::vector<std::int64_t>(40, 7), 28, "single-token repeat (token=7, count=28)"},
        {"two runs of 27", runs, 0, ""},
        {"AB", cycle(2, 100), 48, "periodic token loop (period=2, span=48)"},
        {"ABC", cycle(3, 100), 48, "periodic token loop (period=3, span=48)"},
        {"13-cycle", cycle(13, 100), 52, "periodic token loop (period=13, span=52)"},
        {"5-cycle", cycle(5, 100), 60, "periodic token loop (period=15, span=60)"},
        {"7-cycle", cycle(7, 100), 56, "periodic token loop (period=14, span=56)"},
        {"24-cycle", cycle(24, 120), 96, "periodic token loop (period=24, span=96)"},
        {"25-cycle", cycle(25, 400), 0, ""},
        {"noise then AB", noisyThenAB, 108, "periodic token loop (period=2, span=48)"},
    };
    for (const Case& c : cases) {
        LoopGuard guard;
        int tripped = 0;
        // Pushing stops at the first true, and that 1-based position is compared with tripsAt.
        for (std::size_t i = 0; i < c.tokens.size() && !tripped; ++i)
            if (guard.push(c.tokens[i]))
                tripped = int(i) + 1;
        EXPECT_EQ(tripped, c.tripsAt) << c.name;
        EXPECT_EQ(guard.reason().value_or(""), c.reason) << c.name;
    }
}

TEST(LoopGuardTest, StaysTrippedAndStopsRecording) {
    LoopGuard guard;
    // Once tripped, push keeps returning true, later tokens are no longer recorded, and the first
    // reason is kept.
    for (int i = 0; i < 28; ++i) guard.push(3);
    ASSERT_TRUE(guard.reason());
    const std::size_t recorded = guard.tokens().size();
    EXPECT_TRUE(guard.push(4));
    EXPECT_TRUE(guard.push(5));
    EXPECT_EQ(guard.tokens().size(), recorded);
    EXPECT_EQ(*guard.reason(), "single-token repeat (token=3, count=28)");
}

}  // namespace
}  // namespace qv::model
