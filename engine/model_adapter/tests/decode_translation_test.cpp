/*
 * Checks that the conversions copy every field. Specs make the round trip through sampling
 * settings unchanged, a decoded candidate keeps its values, progress reaches the pipeline's
 * callback, and an empty callback stays empty.
 */
#include "engine/model_adapter/decode_translation.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(DecodeTranslation, EveryCandidateSpecCrossesToTheModelAndBackUnchanged) {
    std::vector<CandidateSpec> specs = defaultCandidateSpecs();
    specs.push_back(loopRecoverySpec());
    // Unusual values, such as a negative temperature, a zero topP and a seed above 32 bits, show
    // that nothing is clamped or narrowed on the way.
    specs.push_back({"odd", -1.0f, 0.0f, 7, 0.5f, std::uint64_t(1) << 40});
    const std::vector<model::SamplingSettings> rows = samplingSettings(specs);
    ASSERT_EQ(rows.size(), specs.size());
    for (std::size_t i = 0; i < specs.size(); ++i) {
        const model::SamplingSettings& row = rows[i];
        EXPECT_EQ(row, (model::SamplingSettings{specs[i].name, specs[i].temperature, specs[i].topP, specs[i].topK,
                                                specs[i].repetitionPenalty, specs[i].seed}));
        // The reverse conversion must give back the original spec, closing the round trip.
        EXPECT_EQ(candidateSpec(row), specs[i]);
    }
}

TEST(DecodeTranslation, ADecodedCandidateKeepsEveryField) {
    const model::DecodedCandidate decoded{{"low_temp", 0.25f, 0.95f, 0, 1.0f, 11}, "<svg/>", 3, 0.5, 1.25, 2.4,
                                          "loop_guard:loop"};
    // The expected spec is the second default spec, so this also pins defaultCandidateSpecs()[1]
    // to low_temp with exactly these settings.
    const RawDecodedCandidate expected{defaultCandidateSpecs()[1], "<svg/>", 3, 0.5, 1.25, 2.4, "loop_guard:loop"};
    EXPECT_EQ(rawDecodedCandidate(decoded), expected);
    EXPECT_EQ(rawDecodedCandidates({decoded, decoded}), (std::vector<RawDecodedCandidate>{expected, expected}));
}

TEST(DecodeTranslation, ProgressReachesThePipelinesCallbackAndNoCallbackStaysNone) {
    // An empty callback must convert to an empty function, which tests false.
    EXPECT_FALSE(decodeProgressCallback({}));

    std::vector<NativeDecodeProgress> seen;
    const model::DecodeProgressCallback forward =
        decodeProgressCallback([&](const NativeDecodeProgress& p) { seen.push_back(p); });
    ASSERT_TRUE(forward);
    forward({"decoding", 12, 2, 30.5, "<svg"});
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].stage, "decoding");
    EXPECT_EQ(seen[0].tokens, 12);
    EXPECT_EQ(seen[0].active, 2);
    EXPECT_EQ(seen[0].tps, 30.5);
    EXPECT_EQ(seen[0].rawPreview, "<svg");
}

}  // namespace
}  // namespace qv
