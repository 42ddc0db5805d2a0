/*
 * Tests the JSON codecs of the option, result and preset records and of JSONValue. Option records
 * write every field except absent optionals and refuse numbers that are not finite. Result records
 * need every key with its own type and ignore extra keys. PresetColorSpec equality and hashing
 * leave out cmyk.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <unordered_set>

#include "engine/vec_bridge/export_records.h"
#include "engine/vec_bridge/fabrication_records.h"
#include "engine/vec_bridge/preset_records.h"
#include "base/json/record_families.h"

namespace qv {
namespace {

// Lists an object's top-level keys, for tests that check which keys were written.
std::vector<std::string> keys(const nlohmann::json& json) {
    std::vector<std::string> out;
    for (const auto& [key, value] : json.items()) out.push_back(key);
    return out;
}

TEST(OptionRecords, WriteEveryFieldButAbsentOptionals) {
    EXPECT_THAT(keys(nlohmann::json(DXFExportOptions{std::nullopt, "mm", "R12", false})),
                testing::UnorderedElementsAre("units", "version", "use_splines"));
    const PresetSpec spec{"cricut_vinyl", std::nullopt, "in", std::nullopt, std::nullopt, true, 0.5, 0.0, true, "journal"};
    // Three absent optionals leave seven of PresetSpec's ten keys; filling them gives all ten, and
    // the full spec round-trips.
    EXPECT_EQ(nlohmann::json(spec).size(), 7u);
    PresetSpec full = spec;
    full.physicalWidth = 3.5;
    full.maxColors = 4;
    full.stripBackground = false;
    EXPECT_EQ(nlohmann::json(full).size(), 10u);
    EXPECT_EQ(nlohmann::json(full).get<PresetSpec>(), full);
    // Default fabrication options write eight keys and decode back unchanged.
    EXPECT_EQ(nlohmann::json(FabricationOptions{}).size(), 8u);
    EXPECT_EQ(nlohmann::json(FabricationOptions{}).get<FabricationOptions>(), FabricationOptions{});
    EXPECT_EQ(nlohmann::json(EPSExportOptions{true}).dump(), "{\"cmyk\":true}");
}

TEST(OptionRecords, RefuseNumbersThatAreNotFinite) {
    FabricationOptions options;
    options.simplifyTolerance = std::nan("");
    // The braced form still converts the options through to_json, where the NaN is refused.
    EXPECT_THROW(nlohmann::json{options}, RecordEncodingError);
    PresetSpec spec{};
    spec.chokePt = INFINITY;
    EXPECT_THROW(nlohmann::json{spec}, RecordEncodingError);
}

// The extra later_addition key is ignored. Each fault changes one key: null, 1.5 and "1" for
// integers, 1 for a boolean, and -1e300 and 2^64 - 1 outside int64.
TEST(ResultRecords, RequireEveryKeyWithItsTypeAndIgnoreOthers) {
    nlohmann::json metrics = {{"path_count", 1},         {"anchor_node_count", 4}, {"cubic_curve_ratio", 0.0},
                              {"primitive_diversity", 1}, {"semantic_layer_count", 0}, {"live_text_count", 0},
                              {"embedded_raster_count", 0}, {"open_paths", 0},    {"cricut_ready_pass", true},
                              {"byte_size", 120},        {"editability_score", 0.67}, {"later_addition", "x"}};
    EXPECT_EQ(metrics.get<EditabilityMetrics>().editabilityScore, 0.67);
    struct Case {
        const char* key;
        nlohmann::json value;
    };
    const Case faults[] = {{"editability_score", nullptr}, {"path_count", 1.5},   {"path_count", "1"},
                           {"cricut_ready_pass", 1},      {"byte_size", -1e300}, {"byte_size", 18446744073709551615ULL}};
    for (const auto& f : faults) {
        nlohmann::json broken = metrics;
        broken[f.key] = f.value;
        EXPECT_THROW(broken.get<EditabilityMetrics>(), RecordDecodingError) << f.key << " " << f.value;
    }
    nlohmann::json missing = metrics;
    missing.erase("open_paths");
    EXPECT_THROW(missing.get<EditabilityMetrics>(), RecordDecodingError);
    nlohmann::json whole = metrics;
    // A whole float such as 3.0 is accepted for an integer key.
    whole["path_count"] = 3.0;
    EXPECT_EQ(whole.get<EditabilityMetrics>().pathCount, 3);
}

// Each accessor answers only for its own kind, and object equality ignores key order. The
// subscript gives nothing for a missing key or a non-object, and encoding writes keys in sorted
// order.
TEST(JSONValueRecord, DecodesEachKindInTurn) {
    auto decode = [](const char* text) {
        JSONValue value;
        from_json(nlohmann::json::parse(text), value);
        return value;
    };
    EXPECT_EQ(decode("true").boolValue(), true);
    EXPECT_EQ(decode("true").doubleValue(), std::nullopt);
    EXPECT_EQ(decode("1").doubleValue(), 1.0);
    EXPECT_EQ(decode("1").boolValue(), std::nullopt);
    EXPECT_EQ(decode("\"1\"").stringValue(), "1");
    EXPECT_EQ(decode("[1,\"a\",null]"),
              (JSONValue{JSONValue::Array{JSONValue{1.0}, JSONValue{std::string("a")}, JSONValue{}}}));
    EXPECT_EQ(decode("{}"), JSONValue{JSONValue::Object{}});
    EXPECT_EQ(decode("{\"b\":1,\"a\":[true]}"), decode("{\"a\":[true],\"b\":1}"));
    EXPECT_EQ(decode("{\"a\":2}")["a"]->doubleValue(), 2.0);
    EXPECT_EQ(decode("{\"a\":2}")["b"], std::nullopt);
    EXPECT_EQ(decode("[1]")["a"], std::nullopt);
    EXPECT_EQ(nlohmann::json(decode("{\"b\":[1.5,null],\"a\":\"x\"}")).dump(), "{\"a\":\"x\",\"b\":[1.5,null]}");
}

// Halves round away from zero; a value beyond int64, or a string, gives nothing.
TEST(JSONValueRecord, IntValueRoundsHalvesAwayFromZero) {
    EXPECT_EQ(JSONValue{2.5}.intValue(), 3);
    EXPECT_EQ(JSONValue{-2.5}.intValue(), -3);
    EXPECT_EQ(JSONValue{1e300}.intValue(), std::nullopt);
    EXPECT_EQ(JSONValue{std::string("2")}.intValue(), std::nullopt);
}

// cmyk is left out of both equality and the hash, so changing it keeps a and b equal, while role
// is compared.
TEST(PresetRecords, ColourSpecsCompareAndHashWithoutTheirCmyk) {
    const PantoneMatch match{"186 C", "PMS 186 C", "#c8102e", {0, 100, 81, 4}, 1.25, "Closest PMS Coated reference (approximate)"};
    const PresetColorSpec a{"#c8102e", {0, 0.92, 0.77, 0.22}, match, "ink"};
    PresetColorSpec b = a;
    b.cmyk = {0.1, 0.2, 0.3, 0.4};
    EXPECT_EQ(a, b);
    EXPECT_EQ(std::hash<PresetColorSpec>{}(a), std::hash<PresetColorSpec>{}(b));
    b.role = "underbase";
    EXPECT_NE(a, b);
    EXPECT_EQ(nlohmann::json(a).get<PresetColorSpec>(), a);

    nlohmann::json spec = a;
    // pantone_pms is required, like every other key of a result record.
    spec.erase("pantone_pms");
    EXPECT_THROW(spec.get<PresetColorSpec>(), RecordDecodingError);
}

// Round trips keep nested records and a metadata object whose keys are not in sorted order.
TEST(PresetRecords, BundlesAndInfosRoundTrip) {
    const PresetInfo info{"cricut_vinyl", "Cricut / Vinyl Cutter", "Craft & Sign", "summary", 3.5, "in",
                          {"cricut_cut.svg", "preflight_audit.json"}};
    EXPECT_EQ(nlohmann::json(info).get<PresetInfo>(), info);
    PresetBundle bundle;
    bundle.presetId = "cricut_vinyl";
    bundle.audit.issues = {"x"};
    bundle.metadata = JSONValue{JSONValue::Object{{"zeta", JSONValue{1.0}}, {"alpha", JSONValue{true}}}};
    EXPECT_EQ(nlohmann::json(bundle).get<PresetBundle>(), bundle);
}

}  // namespace
}  // namespace qv
