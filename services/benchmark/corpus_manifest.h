#pragma once
// The corpus manifest, corpus_manifest.json: every image of the corpus with its bucket, origin,
// size and optional ground-truth SVG.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"
#include "services/benchmark/corpus_bucket.h"

namespace qv {

struct CorpusManifestEntry {
    std::string id;
    CorpusBucket bucket = CorpusBucket::cleanLogos;
    std::string filename;  // relative to the corpus root, forward slashes
    std::string source;    // "procedural", "fixture" or "external"
    std::string license;
    bool hasGroundTruthSVG = false;
    std::optional<std::string> groundTruthSVGPath;
    std::vector<std::string> tags;
    std::string notes;
    int64_t width = 0;
    int64_t height = 0;

    friend bool operator==(const CorpusManifestEntry&, const CorpusManifestEntry&) = default;
};

struct CorpusManifest {
    std::string version;
    std::string generatedAt;
    std::string corpusRoot;
    int64_t totalCount = 0;
    std::map<std::string, int64_t> bucketCounts;
    std::vector<CorpusManifestEntry> entries;

    friend bool operator==(const CorpusManifest&, const CorpusManifest&) = default;
};

// A manifest that cannot be used: undecodable, or naming an entry whose id or file would reach
// outside the corpus and run folders.
class CorpusManifestError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

template <>
struct RecordTable<CorpusManifestEntry> {
    using R = CorpusManifestEntry;
    static constexpr std::string_view name = "CorpusManifestEntry";
    static constexpr auto members = std::tuple{
        field("id", &R::id),
        field("bucket", &R::bucket),
        field("filename", &R::filename),
        field("source", &R::source),
        field("license", &R::license),
        field("has_ground_truth_svg", &R::hasGroundTruthSVG),
        field("ground_truth_svg_path", &R::groundTruthSVGPath),
        field("tags", &R::tags),
        field("notes", &R::notes),
        field("width", &R::width),
        field("height", &R::height),
    };
};

template <>
struct RecordTable<CorpusManifest> {
    using R = CorpusManifest;
    static constexpr std::string_view name = "CorpusManifest";
    static constexpr auto members = std::tuple{
        field("version", &R::version),
        field("generated_at", &R::generatedAt),
        field("corpus_root", &R::corpusRoot),
        field("total_count", &R::totalCount),
        field("bucket_counts", &R::bucketCounts),
        field("entries", &R::entries),
    };
};

// Reading requires every key (the ground-truth path may be missing or null) with its own type and
// a known bucket id; other members are ignored. Failures throw RecordDecodingError.
void to_json(nlohmann::json& json, const CorpusManifestEntry& entry);
void from_json(const nlohmann::json& json, CorpusManifestEntry& entry);
void to_json(nlohmann::json& json, const CorpusManifest& manifest);
void from_json(const nlohmann::json& json, CorpusManifest& manifest);

namespace CorpusManifests {

// Pretty-printed with sorted keys and plain slashes.
std::string encode(const CorpusManifest& manifest);
// Throws std::system_error when the file cannot be read, CorpusManifestError when it does not
// decode.
CorpusManifest read(const std::filesystem::path& manifestURL);
// Throws CorpusManifestError naming the first entry whose id is not one file-name component, is
// used twice, or whose filename is not a relative path inside the corpus root.
void requireSafeEntries(const CorpusManifest& manifest);

}  // namespace CorpusManifests
}  // namespace qv
