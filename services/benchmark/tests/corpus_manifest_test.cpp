/*
 * Checks bucket id parsing, the JSON form of a corpus manifest, and the entry checks in
 * requireSafeEntries. Entries are made with entry() and wrapped by manifestOf(), which keeps
 * totalCount and the single bucket count in step with the entry list. As a result, only the field
 * under test differs between cases.
 */
#include "services/benchmark/corpus_manifest.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/record_families.h"

namespace qv {
namespace {

using nlohmann::json;

// Every entry lands in the charts bucket with no ground truth, so tests vary only the id and the
// filename.
CorpusManifestEntry entry(std::string id, std::string filename) {
    return {.id = std::move(id),
            .bucket = CorpusBucket::chartsDiagrams,
            .filename = std::move(filename),
            .source = "external",
            .license = "CC0-1.0",
            .hasGroundTruthSVG = false,
            .groundTruthSVGPath = std::nullopt,
            .tags = {},
            .notes = "",
            .width = 10,
            .height = 20};
}

CorpusManifest manifestOf(std::vector<CorpusManifestEntry> entries) {
    return {.version = "1.0",
            .generatedAt = "2026-03-01T09:30:00Z",
            .corpusRoot = "/data/corpus",
            .totalCount = static_cast<int64_t>(entries.size()),
            .bucketCounts = {{"05_charts_diagrams", static_cast<int64_t>(entries.size())}},
            .entries = std::move(entries)};
}

TEST(CorpusBucket, IdsMatchExactly) {
    EXPECT_EQ(CorpusBuckets::fromRaw("01_clean_logos"), CorpusBucket::cleanLogos);
    // fromRaw matches byte for byte: it does no case folding and no trimming, and the empty string
    // gives no bucket.
    for (const char* other : {"01_CLEAN_LOGOS", "clean_logos", " 01_clean_logos", ""})
        EXPECT_FALSE(CorpusBuckets::fromRaw(other)) << other;
    ASSERT_EQ(CorpusBuckets::allCases().size(), 7u);
    EXPECT_EQ(CorpusBuckets::allCases().back(), CorpusBucket::gradientsIllustrations);
    EXPECT_EQ(CorpusBuckets::displayTitle(CorpusBucket::cutLaserEmbroidery), "Cut / Laser / Embroidery");
    for (const CorpusBucket bucket : CorpusBuckets::allCases())
        EXPECT_EQ(CorpusBuckets::fromRaw(CorpusBuckets::rawValue(bucket)), bucket);
}

TEST(CorpusManifest, RoundTripsWithoutAnAbsentPathAndWithPlainSlashes) {
    CorpusManifest manifest = manifestOf({entry("a", "05_charts_diagrams/a.png")});
    const std::string text = CorpusManifests::encode(manifest);
    // An absent ground-truth path leaves its key out rather than writing null.
    EXPECT_EQ(text.find("ground_truth_svg_path"), std::string::npos);
    // Slashes are written plain, not escaped.
    EXPECT_NE(text.find("\"05_charts_diagrams/a.png\""), std::string::npos);
    EXPECT_NE(text.find("\"/data/corpus\""), std::string::npos);
    EXPECT_EQ(text.find("Charts"), std::string::npos) << "titles are never stored";
    EXPECT_EQ(json::parse(text).get<CorpusManifest>(), manifest);
    // Encoding the same manifest twice gives the same text, so written manifests can be compared
    // as text.
    EXPECT_EQ(CorpusManifests::encode(manifest), text);

    // Decoding ignores unknown members and reads a null path as absent.
    json withExtras = json::parse(text);
    withExtras["comment"] = "hand-edited";
    withExtras["entries"][0]["ground_truth_svg_path"] = nullptr;
    EXPECT_EQ(withExtras.get<CorpusManifest>(), manifest);
}

TEST(CorpusManifest, ADamagedEntrySpoilsTheWholeFile) {
    // Each copy breaks one thing in the only entry. The whole decode must then throw, rather than
    // skip that entry.
    const json good = json::parse(CorpusManifests::encode(manifestOf({entry("a", "x/a.png")})));
    json unknownBucket = good;
    unknownBucket["entries"][0]["bucket"] = "08_photos";
    json missingKey = good;
    missingKey["entries"][0].erase("license");
    json wrongType = good;
    wrongType["entries"][0]["width"] = "10";
    for (const json& bad : {unknownBucket, missingKey, wrongType})
        EXPECT_THROW(bad.get<CorpusManifest>(), RecordDecodingError) << bad.dump();
}

TEST(CorpusManifest, UnsafeIdsAndFilenamesAreRefusedNamingTheEntry) {
    struct Case {
        const char* id;
        const char* filename;
        const char* complaint;
    };
    // The cases cover ids that are empty, contain a separator or are the dot-dot name. They also
    // cover filenames that are absolute, climb out with .., or are empty.
    for (const Case& c : {Case{"../escape", "x/a.png", "id that is not a single file name"},
                          Case{"", "x/a.png", "id that is not a single file name"},
                          Case{"a\\b", "x/a.png", "id that is not a single file name"},
                          Case{"..", "x/a.png", "id that is not a single file name"},
                          Case{"ok", "/etc/passwd", "filename outside the corpus root"},
                          Case{"ok", "x/../../a.png", "filename outside the corpus root"},
                          Case{"ok", "", "filename outside the corpus root"}}) {
        // The bad entry sits behind a valid one, so the message must count entries from 1 and name
        // entry 2.
        const CorpusManifest manifest = manifestOf({entry("first", "x/first.png"), entry(c.id, c.filename)});
        try {
            CorpusManifests::requireSafeEntries(manifest);
            ADD_FAILURE() << "accepted " << c.id << " " << c.filename;
        } catch (const CorpusManifestError& error) {
            EXPECT_NE(std::string(error.what()).find("Manifest entry 2"), std::string::npos) << error.what();
            EXPECT_NE(std::string(error.what()).find(c.complaint), std::string::npos) << error.what();
        }
    }
    // Two entries with the same id are refused even when their filenames differ.
    EXPECT_THROW(
        CorpusManifests::requireSafeEntries(manifestOf({entry("a", "x/a.png"), entry("a", "y/a.png")})),
        CorpusManifestError);
    // Ids that look like formulas pass, as do filenames with subfolders and spaces.
    EXPECT_NO_THROW(CorpusManifests::requireSafeEntries(manifestOf({entry("=1+1", "x/sub/a b.png")})));
}

}  // namespace
}  // namespace qv
