/*
 * Exercises buildCorpus end to end in scratch folders: a first build with fixture images, a
 * rebuild over an edited earlier manifest, and a fixture that fails to decode. The checks read
 * back the written manifest, images and ground-truth SVGs, and compare the ground truth with
 * buildProceduralSpec. Together they pin the entry order, the per-bucket counts and which entries
 * survive a rebuild.
 */
#include "services/benchmark/corpus_builder.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "benchmark_test_support.h"
#include "services/benchmark/procedural_templates.h"

namespace qv {
namespace {

namespace fs = std::filesystem;
using benchmark_test::readFile;
using benchmark_test::ScratchFolder;
using benchmark_test::writeFile;

// Pairs counts with buckets in allCases order, keyed by raw bucket id. The index into allCases is
// not checked, so counts must not be longer than allCases. For example, countsOf({2, 1}) maps
// "01_clean_logos" to 2 and the second bucket to 1, and leaves the other buckets out of the map.
std::map<std::string, int64_t> countsOf(std::vector<int64_t> counts) {
    std::map<std::string, int64_t> map;
    for (std::size_t i = 0; i < counts.size(); ++i)
        map[std::string(CorpusBuckets::rawValue(CorpusBuckets::allCases()[i]))] = counts[i];
    return map;
}

TEST(CorpusBuilder, BuildsOneItemPerBucketWithFixturesAndGroundTruth) {
    ScratchFolder scratch;
    const fs::path corpus = scratch / "corpus";
    const fs::path fixtures = scratch / "fixtures";
    // Each fixture is a 12-pixel PNG; only its bytes and that it decodes matter here.
    for (const char* name :
         {"sample_badge.png", "wide_logo_alpha.png", "flowchart.png", "line_chart.png", "frog_mug.png"})
        benchmark_test::writePNG(fixtures / name, 12);
    // The manifest goes two folders deep into folders that do not exist yet, so buildCorpus must
    // create them before it writes.
    const fs::path manifestURL = scratch / "deeper/still/corpus_manifest.json";

    // A count of -3 still gives one procedural item per bucket. Seven items plus the five fixtures
    // make the total of 12, and the seven bucket counts sum to the same 12.
    const CorpusManifest manifest = CorpusBuilder::buildCorpus(corpus, manifestURL, fixtures, -3);
    EXPECT_EQ(manifest.totalCount, 12);
    EXPECT_EQ(manifest.bucketCounts, countsOf({2, 1, 2, 1, 3, 1, 2}));
    EXPECT_EQ(manifest.corpusRoot, corpus.string());
    EXPECT_EQ(nlohmann::json::parse(readFile(manifestURL)).get<CorpusManifest>(), manifest);

    // Procedural items come first in bucket order, so index 0 is the clean logo and index 1 is the
    // noisy shop item.
    const CorpusManifestEntry& shop = manifest.entries[1];
    EXPECT_EQ(shop.filename, "02_noisy_shop_jpegs/shop_01.jpg");
    EXPECT_EQ(shop.width, 192) << "a degraded item lists its target size";
    const RGBAImage shopImage = ImageCodec::loadStraightRGBA(corpus / shop.filename);
    EXPECT_EQ(shopImage.width, 192);
    EXPECT_EQ(readFile(corpus / "ground_truth/shop_01.svg"),
              CorpusBuilder::buildProceduralSpec(CorpusBucket::noisyShopJpegs, 0).svg);
    const RGBAImage logo = ImageCodec::loadStraightRGBA(corpus / manifest.entries[0].filename);
    EXPECT_EQ(logo.width, 512);
    // pixels[3] is the alpha byte of the top-left pixel.
    EXPECT_EQ(logo.pixels[3], 0) << "the even clean logo has no background: its corner stays transparent";

    // Index 9 holds only if the fixtures follow the seven procedural items in the order they were
    // written: sample_badge at 7, wide_logo_alpha at 8 and flowchart at 9.
    const CorpusManifestEntry& flowchart = manifest.entries[9];
    EXPECT_EQ(flowchart.id, "fixture_flowchart");
    EXPECT_EQ(flowchart.filename, "05_charts_diagrams/fixture_flowchart.png");
    EXPECT_EQ(flowchart.tags, (std::vector<std::string>{"fixture", "flowchart"}));
    EXPECT_EQ(flowchart.notes, "Copied baseline fixture flowchart.png");
    EXPECT_FALSE(flowchart.groundTruthSVGPath);
    // A fixture is copied byte for byte, not re-encoded.
    EXPECT_EQ(readFile(corpus / flowchart.filename), readFile(fixtures / "flowchart.png"));
}

TEST(CorpusBuilder, RebuildListsTheSameItemsAndKeepsExistingExternalEntries) {
    ScratchFolder scratch;
    const fs::path corpus = scratch / "corpus";
    const fs::path manifestURL = scratch / "corpus_manifest.json";
    // With no fixtures folder and a count of 1, the first build lists just the seven procedural
    // items.
    CorpusManifest first = CorpusBuilder::buildCorpus(corpus, manifestURL, std::nullopt, 1);
    const std::string groundTruth = readFile(corpus / "ground_truth/grad_01.svg");

    CorpusManifestEntry kept{.id = "photo",
                             .bucket = CorpusBucket::gradientsIllustrations,
                             .filename = "07_gradients_illustrations/photo.png",
                             .source = "external",
                             .license = "CC-BY-4.0",
                             .hasGroundTruthSVG = false,
                             .groundTruthSVGPath = std::nullopt,
                             .tags = {"mine"},
                             .notes = "added by hand",
                             .width = 12,
                             .height = 12};
    // No image file is ever written for gone, so the rebuild must drop it. It must keep kept,
    // whose PNG does exist.
    CorpusManifestEntry gone = kept;
    gone.id = "gone";
    gone.filename = "07_gradients_illustrations/gone.png";
    benchmark_test::writePNG(corpus / kept.filename, 12);
    CorpusManifest edited = first;
    edited.entries.push_back(kept);
    edited.entries.push_back(gone);
    writeFile(manifestURL, CorpusManifests::encode(edited));

    // This fixtures folder does not exist, and the rebuild must treat that as having no fixtures
    // rather than fail. The total of 8 is the seven procedural items plus kept.
    const CorpusManifest second = CorpusBuilder::buildCorpus(corpus, manifestURL, scratch / "no_fixtures", 1);
    ASSERT_EQ(second.totalCount, 8);
    std::vector<CorpusManifestEntry> expected = first.entries;
    expected.push_back(kept);
    EXPECT_EQ(second.entries, expected) << "a rebuild lists the same items, and the external entry last";
    EXPECT_EQ(second.bucketCounts.at("07_gradients_illustrations"), 2);
    EXPECT_EQ(second.corpusRoot, first.corpusRoot);
    // The rebuild writes the same ground-truth text, because each procedural spec depends only on
    // bucket and index.
    EXPECT_EQ(readFile(corpus / "ground_truth/grad_01.svg"), groundTruth);

    // An earlier manifest naming a file outside the corpus is not trusted at all.
    CorpusManifest hostile = second;
    hostile.entries.back().filename = "../outside.png";
    // The outside file really exists, so the entry is dropped because of its path and not because
    // a file is missing. That leaves the seven procedural items.
    benchmark_test::writePNG(scratch / "outside.png", 4);
    writeFile(manifestURL, CorpusManifests::encode(hostile));
    EXPECT_EQ(CorpusBuilder::buildCorpus(corpus, manifestURL, std::nullopt, 1).totalCount, 7);
}

TEST(CorpusBuilder, AFixtureThatIsNotAnImageFailsAndLeavesTheManifest) {
    ScratchFolder scratch;
    const fs::path manifestURL = scratch / "corpus_manifest.json";
    writeFile(manifestURL, "earlier manifest");
    writeFile(scratch / "fixtures/frog_mug.png", "not an image");
    EXPECT_THROW(CorpusBuilder::buildCorpus(scratch / "corpus", manifestURL, scratch / "fixtures", 1),
                 ImageCodecError);
    // The bad fixture is read after the procedural items are written and before the manifest is.
    // So the earlier manifest text survives, while grad_01.png is already on disk.
    EXPECT_EQ(readFile(manifestURL), "earlier manifest");
    EXPECT_TRUE(fs::exists(scratch / "corpus/07_gradients_illustrations/grad_01.png"));
}

}  // namespace
}  // namespace qv
