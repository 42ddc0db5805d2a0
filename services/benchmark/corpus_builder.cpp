/*
 * Builds the benchmark corpus folder and its manifest. buildCorpus first writes a number of
 * generated images per bucket, each with a ground-truth SVG, then copies whichever baseline
 * fixtures exist in the given folder, then appends external entries kept from an earlier manifest
 * whose files still exist. Finally it counts the entries per bucket and writes the manifest
 * atomically. Generated files go through atomic writes, while fixture copies remove any existing
 * destination first. The returned manifest is the value that was encoded.
 */
#include "services/benchmark/corpus_builder.h"

#include <array>

#include "services/benchmark/corpus_paths.h"
#include "services/benchmark/procedural_templates.h"
#include "base/encoding/utc_timestamp.h"
#include "base/files/atomic_file.h"
#include "base/imaging/image_codec.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::CorpusBuilder {
namespace {

namespace fs = std::filesystem;

struct BaselineFixture {
    const char* fileName;
    CorpusBucket bucket;
    // Unused tag slots are null and are skipped when the entry's tags are built.
    std::array<const char*, 3> tags;  // unused slots are null
};

constexpr std::array<BaselineFixture, 5> kFixtures{{
    {"sample_badge.png", CorpusBucket::cleanLogos, {"fixture", "badge", nullptr}},
    {"wide_logo_alpha.png", CorpusBucket::wordmarksTypography, {"fixture", "alpha", "wordmark"}},
    {"flowchart.png", CorpusBucket::chartsDiagrams, {"fixture", "flowchart", nullptr}},
    {"line_chart.png", CorpusBucket::chartsDiagrams, {"fixture", "line_chart", nullptr}},
    {"frog_mug.png", CorpusBucket::gradientsIllustrations, {"fixture", "illustration", nullptr}},
}};

std::string bytesOf(const std::vector<uint8_t>& bytes) {
    return {bytes.begin(), bytes.end()};
}

// The external entries of an earlier build whose files still exist; an earlier manifest that
// cannot be read, decoded or trusted gives nothing.
std::vector<CorpusManifestEntry> keptExternalEntries(const fs::path& corpusDir, const fs::path& manifestURL) {
    // With no earlier manifest, nothing is kept.
    if (!CorpusPaths::existsQuietly(manifestURL))
        return {};
    CorpusManifest earlier;
    try {
        earlier = CorpusManifests::read(manifestURL);
        // A failure to read the manifest or to pass the entry check discards every earlier entry,
        // not just the bad ones.
        CorpusManifests::requireSafeEntries(earlier);
    } catch (const std::exception&) {
        return {};
    }
    std::vector<CorpusManifestEntry> kept;
    for (const CorpusManifestEntry& entry : earlier.entries) {
        // Only entries whose source is "external" carry over; generated and fixture entries are
        // rebuilt on every run.
        if (entry.source == "external" && CorpusPaths::existsQuietly(corpusDir / entry.filename))
            kept.push_back(entry);
    }
    return kept;
}

CorpusManifestEntry buildProceduralItem(const fs::path& corpusDir, CorpusBucket bucket, int64_t index) {
    const ProceduralSpec spec = buildProceduralSpec(bucket, index);
    const std::string groundTruthPath = "ground_truth/" + spec.id + ".svg";
    Files::writeFileAtomically(corpusDir / groundTruthPath, spec.svg);

    const RenderedRGBA rendered =
        FerroxVecBridge::renderSVGRGBA(spec.svg, spec.renderWidth, spec.renderHeight, std::nullopt, false);
    RGBAImage image{rendered.pixels, rendered.width, rendered.height};
    std::vector<uint8_t> encoded;
    // When the spec asks for degradation, the image is resized to the target size and saved as
    // JPEG at the spec's quality; otherwise it is saved as PNG at render size.
    if (spec.jpegDegrade) {
        image = ImageCodec::resizeRGBA(image, spec.jpegDegrade->targetWidth, spec.jpegDegrade->targetHeight,
                                       true);
        encoded = ImageCodec::encodeJPEG(image, spec.jpegDegrade->quality);
    } else {
        encoded = ImageCodec::encodePNG(image);
    }
    // A path relative to the corpus folder: the bucket id, a slash, then the spec's file name.
    const std::string filename = std::string(CorpusBuckets::rawValue(bucket)) + "/" + spec.filename;
    Files::writeFileAtomically(corpusDir / filename, bytesOf(encoded));
    // Width and height are read after any resize, so they describe the file actually written.
    return {.id = spec.id,
            .bucket = bucket,
            .filename = filename,
            .source = "procedural",
            .license = "CC0-1.0",
            .hasGroundTruthSVG = true,
            .groundTruthSVGPath = groundTruthPath,
            .tags = spec.tags,
            .notes = spec.notes,
            .width = image.width,
            .height = image.height};
}

void copyFixtures(const fs::path& corpusDir, const fs::path& fixturesDir,
                  std::vector<CorpusManifestEntry>& entries) {
    for (const BaselineFixture& fixture : kFixtures) {
        const fs::path source = fixturesDir / fixture.fileName;
        if (!CorpusPaths::existsQuietly(source))
            continue;
        // Decoded only to record its size; the file itself is copied unchanged.
        const RGBAImage decoded = ImageCodec::loadStraightRGBA(source);
        const std::string filename =
            std::string(CorpusBuckets::rawValue(fixture.bucket)) + "/fixture_" + fixture.fileName;
        const fs::path destination = corpusDir / filename;
        // symlink_status also sees a dangling link; removing any existing entry first lets
        // copy_file, called without overwrite options, succeed on a rebuild.
        if (fs::exists(fs::symlink_status(destination)))
            fs::remove(destination);
        fs::copy_file(source, destination);
        std::vector<std::string> tags;
        for (const char* tag : fixture.tags) {
            if (tag)
                tags.emplace_back(tag);
        }
        // The id is the fixture name without its extension, so sample_badge.png becomes
        // fixture_sample_badge.
        entries.push_back({.id = "fixture_" + fs::path(fixture.fileName).stem().string(),
                           .bucket = fixture.bucket,
                           .filename = filename,
                           .source = "fixture",
                           .license = "CC0-1.0",
                           .hasGroundTruthSVG = false,
                           .groundTruthSVGPath = std::nullopt,
                           .tags = tags,
                           .notes = std::string("Copied baseline fixture ") + fixture.fileName,
                           .width = decoded.width,
                           .height = decoded.height});
    }
}

// The folder's path as written into the manifest: no trailing slash.
std::string corpusRootText(const fs::path& corpusDir) {
    // For example "corpus/./x/" becomes "corpus/x/" and then "corpus/x"; the size check keeps a
    // lone "/" intact.
    std::string root = corpusDir.lexically_normal().string();
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    return root;
}

}  // namespace

CorpusManifest buildCorpus(const fs::path& corpusDir, const fs::path& manifestURL,
                           const std::optional<fs::path>& existingFixturesDir, int64_t perBucketCount) {
    fs::create_directories(corpusDir);
    fs::create_directories(corpusDir / "ground_truth");
    const std::vector<CorpusManifestEntry> kept = keptExternalEntries(corpusDir, manifestURL);
    // Counts below 1 are raised to 1, so each bucket gets at least one generated item.
    const int64_t countPerBucket = perBucketCount < 1 ? 1 : perBucketCount;

    std::vector<CorpusManifestEntry> entries;
    for (const CorpusBucket bucket : CorpusBuckets::allCases()) {
        fs::create_directories(corpusDir / CorpusBuckets::rawValue(bucket));
        for (int64_t index = 0; index < countPerBucket; ++index)
            entries.push_back(buildProceduralItem(corpusDir, bucket, index));
    }
    if (existingFixturesDir && CorpusPaths::existsQuietly(*existingFixturesDir))
        copyFixtures(corpusDir, *existingFixturesDir, entries);
    // Entries end up ordered as generated items, then fixtures, then kept external entries.
    entries.insert(entries.end(), kept.begin(), kept.end());

    CorpusManifest manifest{.version = "1.0",
                            .generatedAt = UTCTimestamp::now(),
                            .corpusRoot = corpusRootText(corpusDir),
                            .totalCount = static_cast<int64_t>(entries.size()),
                            .bucketCounts = {},
                            .entries = std::move(entries)};
    // Every bucket gets a key, even with a count of zero, and kept external entries count toward
    // their bucket.
    for (const CorpusBucket bucket : CorpusBuckets::allCases()) {
        int64_t count = 0;
        for (const CorpusManifestEntry& entry : manifest.entries) count += entry.bucket == bucket ? 1 : 0;
        manifest.bucketCounts[std::string(CorpusBuckets::rawValue(bucket))] = count;
    }
    const std::string encoded = CorpusManifests::encode(manifest);
    // Creates the manifest's parent folder, which may lie outside the corpus folder, before the
    // atomic write.
    if (manifestURL.has_parent_path())
        fs::create_directories(manifestURL.parent_path());
    Files::writeFileAtomically(manifestURL, encoded);
    return manifest;
}

}  // namespace qv::CorpusBuilder
