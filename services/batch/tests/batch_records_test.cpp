/*
 * Tests the JSON forms of the batch records. Event lines are compact and manifest files are
 * indented; in both, keys are sorted, slashes are escaped and unset optionals are left out. Cache
 * records and bridge answers must have every member with the right type, or decoding throws
 * BatchRecordDecodingError. Artifact payloads decode by their encoding, and normalisedJobOptions
 * fills in formats and reads the cut-ready preset.
 */
#include "services/batch/batch_records.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "services/batch/batch_job_options.h"

namespace qv {
namespace {

using Json = nlohmann::json;

TEST(BatchRecordsTest, EventLinesAreCompactSortedAndEscapeSlashes) {
    // The fields are positional. The empty braces leave the optional metrics unset, and the
    // expected line shows that unset optionals are left out, keys are in alphabetical order and
    // "/" is written as "\/".
    const BatchEvent failed{"file", "cats/a.png", "failed", {}, {}, {}, {}, false, false, 0.5, {}, "Could not open"};
    EXPECT_EQ(encodeBatchEventLine(failed),
              R"({"elapsed_s":0.5,"error":"Could not open","event":"file","fallback_used":false,"file":"cats\/a.png",)"
              R"("outputs":[],"status":"failed","via_daemon":false})");
    // A processed event with every metric set must decode back to an equal value.
    const BatchEvent processed{"file", "a.png", "processed", 0.9, 0.75, 0.8, "facetor", false, true, 1.25,
                               {"out/a.svg"}, {}};
    const Json line = Json::parse(encodeBatchEventLine(processed));
    EXPECT_EQ(line.get<BatchEvent>(), processed);
    EXPECT_EQ(line["outputs"][0], "out/a.svg");
}

TEST(BatchRecordsTest, ManifestFileLayout) {
    // sha256 is set to an empty string here, while failedItem leaves it unset; the checks below
    // tell the two apart.
    BatchManifestItem processedWithoutDigest{"/in/a.png", "a.png", "processed", "", 0.9, 0.8, 0.85, "facetor",
                                             "facetor", false, false, 1.5, {"/out/a.svg"}, {}};
    BatchManifestItem failedItem{"/in/b.png", "b.png", "failed", {}, {}, {}, {}, {}, {}, false, false, 0.25, {}, "bad"};
    const BatchManifest manifest{1, "2025-03-01T09:30:00Z", "/out", 2, 1, 0, 1, false,
                                 {processedWithoutDigest, failedItem}};
    const std::string text = encodeBatchFile(Json(manifest));
    const std::vector<std::string> topLevel = {"failed",  "generated_at", "items",      "output_dir", "processed",
                                               "skipped", "total_files",  "version",    "via_daemon"};
    // Each search starts where the last key was found, so the loop checks that the keys come in
    // this order, each indented two spaces and followed by " : ".
    std::size_t at = 0;
    for (const std::string& key : topLevel) {
        const std::size_t found = text.find("\n  \"" + key + "\" : ", at);
        ASSERT_NE(found, std::string::npos) << key;
        at = found;
    }
    // The manifest file escapes slashes just as event lines do.
    EXPECT_NE(text.find(R"("output_dir" : "\/out")"), std::string::npos);
    const Json json = Json::parse(text);
    // An empty digest is kept as "", while an unset digest and unset metrics are left out.
    EXPECT_EQ(json["items"][0]["sha256"], "");
    EXPECT_FALSE(json["items"][1].contains("sha256"));
    EXPECT_FALSE(json["items"][1].contains("ssim"));
    EXPECT_EQ(json["items"][1]["elapsed_s"], 0.25);
    EXPECT_EQ(json.get<BatchManifest>(), manifest);

    // Equality includes generatedAt, so two manifests that differ only in their timestamp are not
    // equal.
    BatchManifest later = manifest;
    later.generatedAt = "2025-03-01T09:30:01Z";
    EXPECT_NE(later, manifest);
}

TEST(BatchRecordsTest, CacheRecordsUseTheirFieldNamesAndFailWhole) {
    const BatchCacheRecord record{std::string(64, 'a'), {"/out/a.svg"}, 0.9, 0.8, 0.85, "greedy", "fast", true,
                                  "2025-03-01T09:30:00Z"};
    const Json json = record;
    // Cache records use camelCase member names, unlike the snake_case of events and manifests.
    for (const char* key : {"edgeIoU", "winnerName", "modeUsed", "fallbackUsed", "updatedAt"})
        EXPECT_TRUE(json.contains(key)) << key;
    EXPECT_EQ(json.get<BatchCacheRecord>().winnerName, "greedy");

    // The snake_case spelling is not read as a substitute; the record counts as missing edgeIoU
    // and throws.
    Json snakeCase = json;
    snakeCase.erase("edgeIoU");
    snakeCase["edge_iou"] = 0.8;
    EXPECT_THROW(snakeCase.get<BatchCacheRecord>(), BatchRecordDecodingError);
    Json mistyped = json;
    // No type coercion: the integer 1 is not accepted where a bool is expected.
    mistyped["fallbackUsed"] = 1;
    EXPECT_THROW(mistyped.get<BatchCacheRecord>(), BatchRecordDecodingError);
    // One broken record fails the whole cache decode instead of being dropped on its own.
    Json cache{{"a.png", json}, {"b.png", json}};
    cache["b.png"].erase("updatedAt");
    EXPECT_THROW((cache.get<BatchCache>()), BatchRecordDecodingError);
}

TEST(BatchRecordsTest, BridgeAnswersNeedEveryMember) {
    // The unknown member "extra" is accepted, so unknown members are ignored; only missing or
    // mistyped ones fail.
    const Json answer = Json::parse(R"({"svg_text": "<svg/>", "winner_name": "w", "mode_used": "fast",
        "fallback_used": false, "orig_width": 4, "orig_height": 2, "elapsed_s": 0.25,
        "metrics": {"ssim": 0.9, "edge_iou": 0.8, "composite": 0.85, "byte_size": 6, "element_count": 1},
        "artifacts": {"png": {"filename": "a@2x.png", "encoding": "base64", "content": "AAE="}}, "extra": 1})");
    const auto decoded = answer.get<BridgeBatchItemResponse>();
    // The base64 content "AAE=" decodes to the two bytes 0 and 1.
    EXPECT_EQ(decoded.artifacts.at("png").decodedData(), std::vector<std::uint8_t>({0, 1}));
    EXPECT_EQ(Json(decoded).get<BridgeBatchItemResponse>(), decoded);

    struct Case {
        const char* why;
        Json broken;
    };
    std::vector<Case> cases;
    // Each case below breaks exactly one required member of an otherwise valid answer. why names
    // the case when it fails to throw.
    Json renamed = answer;
    renamed["elapsed_seconds"] = renamed["elapsed_s"];
    renamed.erase("elapsed_s");
    cases.push_back({"elapsed_seconds in place of elapsed_s", renamed});
    Json noContent = answer;
    noContent["artifacts"]["png"].erase("content");
    cases.push_back({"artifact without content", noContent});
    Json fractionalWidth = answer;
    // Widths must be integers; 4.5 is rejected rather than truncated.
    fractionalWidth["orig_width"] = 4.5;
    cases.push_back({"fractional width", fractionalWidth});
    Json noMetric = answer;
    noMetric["metrics"].erase("byte_size");
    cases.push_back({"metrics without byte_size", noMetric});
    for (const Case& c : cases)
        EXPECT_THROW(c.broken.get<BridgeBatchItemResponse>(), BatchRecordDecodingError) << c.why;
}

TEST(BatchRecordsTest, PayloadBytesFollowTheEncodingExactly) {
    struct Case {
        BridgeArtifactPayload payload;
        std::optional<std::string> bytes;
    };
    // utf8 content comes back unchanged. base64 is strict: a newline inside the text or missing
    // padding gives nullopt. The encoding name is case-sensitive, and with "BASE64" or an empty
    // encoding the content bytes come back unchanged.
    const Case cases[] = {
        {{"a.svg", "utf8", "<svg/>"}, "<svg/>"},
        {{"a.png", "base64", "AAE="}, std::string("\0\1", 2)},
        {{"a.png", "base64", "AA\nE="}, std::nullopt},
        {{"a.png", "base64", "AAE"}, std::nullopt},
        {{"a.png", "BASE64", "AAE="}, "AAE="},
        {{"a.svg", "", ""}, ""},
    };
    for (const Case& c : cases) {
        const auto data = c.payload.decodedData();
        // Whether a value is present must match first, so that dereferencing below is valid.
        ASSERT_EQ(data.has_value(), c.bytes.has_value()) << c.payload.encoding << " " << c.payload.content;
        if (data) {
            EXPECT_EQ(std::string(data->begin(), data->end()), *c.bytes);
        }
    }
}

TEST(BatchJobOptionsTest, NormalisationFillsFormatsAndReadsTheCutReadyPseudoPreset) {
    struct Case {
        std::optional<std::string> presetID;
        bool cutReady;
        bool expected;
    };
    // Only the exact, lower-case "cut-ready" preset turns cutReady on. A cutReady already set
    // without a preset stays on, and presetID is never rewritten.
    const Case cases[] = {{"cut-ready", false, true}, {"Cut-Ready", false, false}, {" cut-ready", false, false},
                          {std::nullopt, true, true}, {std::nullopt, false, false}};
    for (const Case& c : cases) {
        BatchJobOptions options;
        options.conversion.presetID = c.presetID;
        options.conversion.cutReady = c.cutReady;
        const BatchJobOptions normalised = normalisedJobOptions(options);
        EXPECT_EQ(normalised.conversion.cutReady, c.expected) << c.presetID.value_or("(none)");
        EXPECT_EQ(normalised.conversion.presetID, c.presetID);
    }
    BatchJobOptions empty;
    empty.conversion.formats = {};
    // An empty format list becomes the SVG default.
    EXPECT_EQ(normalisedJobOptions(empty).conversion.formats, std::vector<BatchOutputFormat>{BatchOutputFormat::svg});
    BatchJobOptions twice;
    twice.conversion.formats = {BatchOutputFormat::svg, BatchOutputFormat::svg};
    // Normalising does not remove repeated formats; only parseList does that.
    EXPECT_EQ(normalisedJobOptions(twice).conversion.formats.size(), 2u);
}

}  // namespace
}  // namespace qv
