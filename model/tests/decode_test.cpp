/*
 * Tests the token budget, per-row random seeding, and the fast greedy and best-of-N decoders. The
 * decoders run on a scripted checkpoint, whose transition table fixes the scores that follow each
 * token, or on a random model. A fixture loads the chosen model with a greedy head over its
 * language-model head and a 1060-position prompt. The decoders read only those prompt embeddings.
 * Cases check text, token counts, stop reasons, progress events, row pruning, repetition
 * penalties, reproducible seeding and cancellation.
 */
#include <gtest/gtest.h>

#include <memory>
#include <stop_token>

#include "model/decode/best_of_n_decode.h"
#include "model/decode/fast_greedy_decode.h"
#include "model/tensor/tests/scratch_directory.h"
#include "model/tests/scripted_actor.h"
#include "model/tests/scripted_checkpoint.h"
#include "model/tests/tiny_model.h"

namespace qv::model {
namespace {

using namespace testing;
using scripted::kChunk1;
using scripted::kColon;
using scripted::kEOS;

TEST(DecodeBudget, CutsToTheContextAndNeverBelowOne) {
    struct Case {
        std::int64_t maxTokens, prompt, budget;
    };
    // The context is 32,768 positions. With a 1060-token prompt, 40,000 is cut to 32,768 − 1,060 =
    // 31,708. A budget at or below zero, or a prompt that fills the context, still gets one token.
    for (const Case& c : std::vector<Case>{{0, 1060, 1},
                                           {-5, 1060, 1},
                                           {1, 1060, 1},
                                           {12000, 1060, 12000},
                                           {40000, 1060, 31708},
                                           {100, 32768, 1}})
        EXPECT_EQ(decodeBudget(c.maxTokens, c.prompt), c.budget) << c.maxTokens << " / " << c.prompt;
}

TEST(RowSeedingTable, SeedsSampledRowsFromTheirOwnSeedOrTheFirstSeedPlusTheirPosition) {
    // Of the SamplingSettings fields, the second is the temperature, the fifth the repetition
    // penalty and the sixth an optional seed.
    const auto spec = [](float t, std::optional<std::uint64_t> seed) {
        return SamplingSettings{"c", t, 1, 0, 1, seed};
    };
    const auto seeds = [](const std::vector<RowSeeding>& rows) {
        std::vector<std::string> out;
        for (const RowSeeding& r : rows)
            out.push_back(!r.hasRandomState ? "none" : r.seed ? std::to_string(*r.seed) : "clock");
        return out;
    };
    using V = std::vector<std::string>;
    EXPECT_EQ(seeds(rowSeedings(threeCandidateRows())), (V{"none", "11", "29"}));
    // The first row has no seed of its own, so it takes the first seed in the list, 7, plus its
    // position 0; the second row has its own 7.
    EXPECT_EQ(seeds(rowSeedings({spec(0.5f, {}), spec(0.5f, 7)})), (V{"7", "7"}));
    EXPECT_EQ(seeds(rowSeedings({spec(0.5f, {}), spec(0.5f, {})})), (V{"clock", "clock"}));
    // Only the low 32 bits of a seed count: 2³² + 5 seeds as 5.
    EXPECT_EQ(seeds(rowSeedings({spec(0.5f, (1ull << 32) + 5)})), (V{"5"}));
    // Temperature 0 or below gives no random state. The first seed, 3, still comes from a greedy
    // row, so the two sampled rows get 3 + 2 = 5 and 3 + 3 = 6.
    EXPECT_EQ(seeds(rowSeedings({spec(0.0f, 3), spec(-1.0f, 3), spec(0.2f, {}), spec(0.2f, {})})),
              (V{"none", "none", "5", "6"}));
}

// Decodes over models made in memory, with the scripted tokenizer and a prompt that skips
// the encoders: the decodes only read the prompt embeddings.
class Decoding : public ScratchDirectory {
  protected:
    void SetUp() override {
        ScratchDirectory::SetUp();
        writeScriptedTokenizer(dir_ / "tokenizer.json");
        tokenizer_ = std::make_unique<ByteLevelTokenizer>(dir_ / "tokenizer.json");
    }

    void useScripted(const std::vector<ScriptedTransition>& script = defaultScript()) {
        writeScriptedCheckpoint(dir_ / "ckpt", MLXModelPrecision::q8, script);
        model_ = std::make_unique<TessalySVGModel>(scriptedConfig(MLXModelPrecision::q8));
        model_->loadWeights(dir_ / "ckpt", MLXModelPrecision::q8);
        head_ = std::make_unique<GreedyHead>(model_->languageModel().lmHead());
        // The scripted model reads only the last position, the one-hot ":".
        prompt_ = Tensor::floats({1, 1060, 64});
        prompt_.mutableData<float>()[1059 * 64 + kColon] = 1.0f;
    }

    void useRandom() {
        // A bf16 configuration with random quantised weights from seed 5, and a random prompt from
        // seed 9, so repeated runs see the same model.
        model_ = randomModel(scriptedConfig(MLXModelPrecision::bf16), QuantizationSpec{8, 64}, 5);
        head_ = std::make_unique<GreedyHead>(model_->languageModel().lmHead());
        prompt_ = Tensor::fromFloats({1, 1060, 64}, randomValues(1060 * 64, 9));
    }

    DecodeModel m() const { return {*model_, *tokenizer_, *head_}; }

    DecodedCandidate fast(std::int64_t maxTokens, const DecodeProgressCallback& cb = {},
                          std::stop_token stop = {}) {
        return decodeFastGreedy(m(), prompt_, maxTokens, cb, stop);
    }
    std::vector<DecodedCandidate> best(const std::vector<SamplingSettings>& specs, std::int64_t maxTokens,
                                       const DecodeProgressCallback& cb = {}, std::stop_token stop = {}) {
        return decodeBestOfN(m(), prompt_, specs, maxTokens, cb, stop).candidates;
    }

    std::unique_ptr<ByteLevelTokenizer> tokenizer_;
    std::unique_ptr<TessalySVGModel> model_;
    std::unique_ptr<GreedyHead> head_;
    Tensor prompt_;
};

std::string repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
}

TEST_F(Decoding, FastDecodeWritesTheScriptAndStopsAtEndOfSequence) {
    useScripted();
    std::vector<DecodeProgress> events;
    const DecodedCandidate c = fast(12000, [&](const DecodeProgress& p) { events.push_back(p); });
    EXPECT_EQ(c.rawText, scriptedSVG());
    // The end-of-sequence token is not counted: the script yields three tokens, then "eos".
    EXPECT_EQ(c.tokenCount, 3);
    EXPECT_EQ(c.stoppedReason, "eos");
    EXPECT_EQ(c.settings, fastGreedySettings());
    EXPECT_GT(c.decodeTPS, 0);
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events[0].stage, "decoding");
    EXPECT_EQ(events[0].tokens, 1);
    EXPECT_EQ(events[0].active, 1);
    // The first event comes after the first token, with one active row and the first chunk as
    // preview.
    EXPECT_EQ(events[0].rawPreview, scriptedChunks()[0]);
}

TEST_F(Decoding, FastDecodeStopReasons) {
    struct Case {
        std::string name;
        std::vector<ScriptedTransition> script;
        std::int64_t maxTokens;
        std::string rawText, reason;
        std::int64_t tokens;
        bool anyEvent;
    };
    const std::vector<Case> cases{
        {"end of sequence first", {{kColon, kEOS, 16}}, 100, "", "eos", 0, false},
        {"max tokens 0 keeps one token", defaultScript(), 0, scriptedChunks()[0], "max_tokens", 1, true},
        {"max tokens 2", defaultScript(), 2, scriptedChunks()[0] + scriptedChunks()[1], "max_tokens", 2,
         true},
        {"one id over and over",
         {{kColon, kChunk1, 16}, {kChunk1, kChunk1, 16}},
         100,
         repeated(scriptedChunks()[0], 28),
         "loop_guard:single-token repeat (token=5, count=28)",
         28,
         true},
        {"a two-id cycle",
         {{kColon, kChunk1, 16}, {kChunk1, kColon, 16}},
         100,
         repeated(scriptedChunks()[0] + ":", 24),
         "loop_guard:periodic token loop (period=2, span=48)",
         48,
         true},
    };
    for (const Case& c : cases) {
        useScripted(c.script);
        int events = 0;
        const DecodedCandidate r = fast(c.maxTokens, [&](const DecodeProgress&) { ++events; });
        EXPECT_EQ(r.rawText, c.rawText) << c.name;
        EXPECT_EQ(r.stoppedReason, c.reason) << c.name;
        EXPECT_EQ(r.tokenCount, c.tokens) << c.name;
        EXPECT_EQ(events > 0, c.anyEvent) << c.name;
        if (c.tokens == 0) {
            EXPECT_EQ(r.decodeTPS, 0) << c.name;
            EXPECT_EQ(r.decodeSeconds, 0) << c.name;
        }
    }
}

TEST_F(Decoding, BestOfNReturnsOneResultPerCandidateInListOrder) {
    useScripted();
    const auto& specs = threeCandidateRows();
    const auto results = best(specs, 12000);
    ASSERT_EQ(results.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(results[i].settings, specs[i]);
        EXPECT_EQ(results[i].rawText, scriptedSVG()) << specs[i].name;
        EXPECT_EQ(results[i].stoppedReason, "eos") << specs[i].name;
        EXPECT_EQ(results[i].tokenCount, 3);
    }
    // An empty candidate list is rejected rather than returning no results.
    EXPECT_THROW(best({}, 10), std::invalid_argument);
}

TEST_F(Decoding, ARowReachingEndOfSequenceIsPrunedAndTheOthersGoOn) {
    // After chunk 1 the script prefers ":" (16) to the end (12); ":" is a prompt token, so
    // a penalty of 2 halves it to 8 and that row ends instead.
    useScripted({{kColon, kChunk1, 16}, {kChunk1, kColon, 16}, {kChunk1, kEOS, 12}});
    const std::vector<SamplingSettings> specs{{"greedy", 0, 1, 0, 1, std::nullopt},
                                              {"shy", 0.2f, 1, 0, 2.0f, 3}};
    std::vector<DecodeProgress> events;
    // With a budget of 9, the greedy row alternates chunk and ":", ending on a chunk: 4 × (chunk +
    // ":") + chunk. The "shy" row ends after one token, so from the second event only one row is
    // active.
    const auto results = best(specs, 9, [&](const DecodeProgress& p) { events.push_back(p); });
    EXPECT_EQ(results[1].stoppedReason, "eos");
    EXPECT_EQ(results[1].rawText, scriptedChunks()[0]);
    EXPECT_EQ(results[1].tokenCount, 1);
    EXPECT_EQ(results[0].stoppedReason, "max_tokens");
    EXPECT_EQ(results[0].tokenCount, 9);
    EXPECT_EQ(results[0].rawText, repeated(scriptedChunks()[0] + ":", 4) + scriptedChunks()[0]);
    ASSERT_FALSE(events.empty());
    // The first event reports two active rows and a tokens value of 2.
    EXPECT_EQ(events.front().active, 2);
    EXPECT_EQ(events.front().tokens, 2);
    for (std::size_t i = 1; i < events.size(); ++i) {
        EXPECT_EQ(events[i].active, 1);
        EXPECT_GT(events[i].tokens, events[i - 1].tokens);
    }
}

TEST_F(Decoding, TheRepetitionPenaltyHoldsThePromptsTokensFromTheFirstStep) {
    // After ":" the script prefers ":" (16) to chunk 1 (15.5) by less than the balanced (1.05) and
    // loop-recovery (1.08) penalties take off a prompt token: those rows start with chunk 1.
    useScripted({{kColon, kColon, 16}, {kColon, kChunk1, 15.5f}, {kChunk1, kEOS, 16}});
    const std::vector<SamplingSettings> specs{{"greedy", 0, 1, 0, 1, std::nullopt},
                                              {"balanced penalty", 0, 1, 0, 1.05f, std::nullopt},
                                              {"loop-recovery penalty", 0, 1, 0, 1.08f, std::nullopt}};
    const auto results = best(specs, 2);
    EXPECT_EQ(results[0].rawText, "::");
    for (std::size_t i = 1; i < specs.size(); ++i) {
        EXPECT_EQ(results[i].rawText, scriptedChunks()[0]) << specs[i].name;
        EXPECT_EQ(results[i].stoppedReason, "eos") << specs[i].name;
    }
}

TEST_F(Decoding, ALoneGreedyRowIsTheFastDecode) {
    useRandom();
    const DecodedCandidate alone = fast(40);
    // A best-of-N run with one greedy row must give the same text, count and stop reason as the
    // fast decode.
    const auto rows = best({{"greedy", 0, 1, 0, 1, std::nullopt}}, 40);
    EXPECT_GT(alone.tokenCount, 0);
    EXPECT_EQ(rows[0].rawText, alone.rawText);
    EXPECT_EQ(rows[0].tokenCount, alone.tokenCount);
    EXPECT_EQ(rows[0].stoppedReason, alone.stoppedReason);
}

TEST_F(Decoding, SeededRowsReproduceAndDecodeAsTheirCandidateAlone) {
    useRandom();
    const auto& specs = threeCandidateRows();
    const auto together = best(specs, 30);
    const auto again = best(specs, 30);
    // Two runs with the same settings must match row for row.
    for (std::size_t i = 0; i < specs.size(); ++i) {
        EXPECT_EQ(again[i].rawText, together[i].rawText) << specs[i].name;
        EXPECT_EQ(again[i].stoppedReason, together[i].stoppedReason) << specs[i].name;
    }
    // Starting at 1 skips the row without random state. Each sampled row, decoded alone, must give
    // what it gave in the batch.
    for (std::size_t i = 1; i < specs.size(); ++i) {
        const auto alone = best({specs[i]}, 30);
        EXPECT_EQ(alone[0].rawText, together[i].rawText) << specs[i].name;
        EXPECT_EQ(alone[0].stoppedReason, together[i].stoppedReason) << specs[i].name;
    }
    // The sampled rows are not the greedy one in disguise.
    EXPECT_NE(together[1].rawText, together[0].rawText);
}

TEST_F(Decoding, AStopRequestedMidDecodeThrowsCancelled) {
    useScripted({{kColon, kChunk1, 16}, {kChunk1, kColon, 16}});
    std::stop_source source;
    // The stop is requested from inside the first progress callback. Both decoders must then throw
    // DecodeCancelled rather than return partial text.
    const auto stopAtFirstEvent = [&](const DecodeProgress&) { source.request_stop(); };
    EXPECT_THROW(fast(100, stopAtFirstEvent, source.get_token()), DecodeCancelled);
    std::stop_source again;
    const auto stopAgain = [&](const DecodeProgress&) { again.request_stop(); };
    EXPECT_THROW(best(threeCandidateRows(), 100, stopAgain, again.get_token()), DecodeCancelled);
}

}  // namespace
}  // namespace qv::model
