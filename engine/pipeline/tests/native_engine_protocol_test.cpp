/*
 * Tests the protocol types of the native engine: trace modes and their raw strings, a trace
 * request holding either a file path or image bytes, the built-in sampling specs, and the JSON
 * form of specs and accuracy metrics. JSON checks use ordered_json, so dumps are compared with
 * keys in field order. Round trips show that encoding and decoding agree.
 */
#include "engine/pipeline/native_engine_protocol.h"

#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace qv {
namespace {

using nlohmann::ordered_json;

TEST(NativeTraceModeTest, RawValuesAreExactAndCaseSensitive) {
    const std::vector<NativeTraceMode> expected{NativeTraceMode::automatic, NativeTraceMode::fast,
                                                NativeTraceMode::accurate, NativeTraceMode::facetor};
    // The list order is automatic, fast, accurate, facetor.
    EXPECT_EQ(allNativeTraceModes(), expected);
    for (NativeTraceMode mode : allNativeTraceModes()) {
        // Every mode survives raw string to mode and back, and its JSON form is that raw string
        // quoted.
        EXPECT_EQ(nativeTraceModeFromRaw(rawValue(mode)), mode);
        EXPECT_EQ(ordered_json(mode).dump(), "\"" + std::string(rawValue(mode)) + "\"");
        EXPECT_EQ(ordered_json(mode).get<NativeTraceMode>(), mode);
    }
    EXPECT_EQ(rawValue(NativeTraceMode::automatic), "auto");
    // Matching is exact: other case, a trailing space, the empty string or an unknown word all
    // give no mode.
    for (const char* notAMode : {"Auto", "FAST", "", "facetor ", "vurur"}) {
        EXPECT_FALSE(nativeTraceModeFromRaw(notAMode)) << notAMode;
    }
    // Decoding JSON throws on a bad value instead of yielding an empty result.
    EXPECT_THROW(ordered_json("Auto").get<NativeTraceMode>(), nlohmann::json::exception);
}

TEST(NativeTraceRequestTest, CarriesExactlyOneImageSource) {
    // The arguments after the mode are colour snap, strip background and max tokens.
    NativeTraceRequest fromFile(std::filesystem::path("/tmp/in.png"), NativeTraceMode::fast, true, false,
                                4096);
    EXPECT_EQ(fromFile.imageURL(), std::filesystem::path("/tmp/in.png"));
    // The path constructor leaves the byte source empty.
    EXPECT_FALSE(fromFile.imageData());
    EXPECT_EQ(fromFile.mode(), NativeTraceMode::fast);
    EXPECT_TRUE(fromFile.colorSnap());
    // Compares the stored false; the byte request below passes std::nullopt instead.
    EXPECT_EQ(fromFile.stripBackground(), false);
    EXPECT_EQ(fromFile.maxTokens(), 4096);

    NativeTraceRequest fromBytes(std::vector<std::uint8_t>{1, 2, 3}, NativeTraceMode::automatic, false,
                                 std::nullopt, 10);
    // The byte constructor leaves the path empty, so exactly one source is set.
    EXPECT_FALSE(fromBytes.imageURL());
    EXPECT_EQ(fromBytes.imageData(), (std::vector<std::uint8_t>{1, 2, 3}));
    EXPECT_FALSE(fromBytes.stripBackground());
}

TEST(CandidateSpecTest, BuiltInListsHoldTheirSettings) {
    const auto& specs = defaultCandidateSpecs();
    // Fields run name, temperature, topP, topK, repetitionPenalty, seed.
    ASSERT_EQ(specs.size(), 3u);
    // Greedy decoding has no seed.
    EXPECT_EQ(specs[0], (CandidateSpec{"greedy", 0.0f, 1.0f, 0, 1.0f, std::nullopt}));
    EXPECT_EQ(specs[1], (CandidateSpec{"low_temp", 0.25f, 0.95f, 0, 1.0f, 11}));
    EXPECT_EQ(specs[2], (CandidateSpec{"balanced", 0.5f, 0.92f, 0, 1.05f, 29}));
    // The recovery spec is kept apart from the default list.
    EXPECT_EQ(loopRecoverySpec(), (CandidateSpec{"loop_recovery", 0.45f, 0.92f, 50, 1.08f, 42}));

    // Every reader sees the one list, however many race for its first use.
    std::vector<std::future<const std::vector<CandidateSpec>*>> readers;
    for (int i = 0; i < 8; ++i) {
        // Eight threads make their first call at once, and each must get the address of the same
        // list.
        readers.push_back(std::async(std::launch::async, [] { return &defaultCandidateSpecs(); }));
    }
    for (auto& reader : readers) EXPECT_EQ(reader.get(), &specs);
}

TEST(CandidateSpecTest, JsonUsesCamelCaseKeysInFieldOrderAndOmitsAbsentSeed) {
    // An absent seed leaves out the key altogether rather than writing null.
    EXPECT_EQ(ordered_json(defaultCandidateSpecs()[0]).dump(),
              R"({"name":"greedy","temperature":0.0,"topP":1.0,"topK":0,"repetitionPenalty":1.0})");
    EXPECT_EQ(
        ordered_json(defaultCandidateSpecs()[1]).dump(),
        R"({"name":"low_temp","temperature":0.25,"topP":0.95,"topK":0,"repetitionPenalty":1.0,"seed":11})");
    for (const CandidateSpec& spec : {defaultCandidateSpecs()[2], loopRecoverySpec()}) {
        // Round trips cover a seeded default spec and the recovery spec.
        EXPECT_EQ(ordered_json(spec).get<CandidateSpec>(), spec);
    }
}

TEST(CandidateSpecTest, DecodingTreatsNullOrMissingSeedAsAbsentAndRequiresTheRest) {
    const auto base =
        ordered_json::parse(R"({"name":"x","temperature":0.5,"topP":0.9,"topK":3,"repetitionPenalty":1.1})");
    EXPECT_FALSE(base.get<CandidateSpec>().seed);
    auto withNull = base;
    // An explicit null also decodes as no seed.
    withNull["seed"] = nullptr;
    EXPECT_FALSE(withNull.get<CandidateSpec>().seed);
    auto withSeed = base;
    withSeed["seed"] = 7;
    EXPECT_EQ(withSeed.get<CandidateSpec>().seed, 7u);
    // The seed takes part in equality.
    EXPECT_NE(base.get<CandidateSpec>(), withSeed.get<CandidateSpec>());

    // Every key except seed is required.
    for (const char* key : {"name", "temperature", "topP", "topK", "repetitionPenalty"}) {
        auto missing = base;
        missing.erase(key);
        EXPECT_THROW(missing.get<CandidateSpec>(), nlohmann::json::exception) << key;
    }
    auto wrongType = base;
    wrongType["topP"] = "high";
    // A string where a number belongs is rejected too.
    EXPECT_THROW(wrongType.get<CandidateSpec>(), nlohmann::json::exception);
}

TEST(NativeAccuracyMetricsTest, JsonKeysInOrderAndAllRequired) {
    // Values in field order: ssim, edge_iou, composite, byte_size, element_count.
    const NativeAccuracyMetrics metrics{0.91234, 0.5, 0.80926, 1200, 14};
    const ordered_json j = metrics;
    // These keys are snake_case, unlike the camelCase spec keys.
    EXPECT_EQ(j.dump(),
              R"({"ssim":0.91234,"edge_iou":0.5,"composite":0.80926,"byte_size":1200,"element_count":14})");
    EXPECT_EQ(j.get<NativeAccuracyMetrics>(), metrics);
    // Each of the five keys is required.
    for (const char* key : {"ssim", "edge_iou", "composite", "byte_size", "element_count"}) {
        auto missing = j;
        missing.erase(key);
        EXPECT_THROW(missing.get<NativeAccuracyMetrics>(), nlohmann::json::exception) << key;
    }
}

}  // namespace
}  // namespace qv
