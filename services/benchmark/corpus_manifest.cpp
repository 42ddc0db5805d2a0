#include "services/benchmark/corpus_manifest.h"

#include <set>

#include <nlohmann/json.hpp>

#include "services/benchmark/corpus_paths.h"
#include "base/files/text_file.h"
#include "base/json/pretty_json.h"
#include "engine/vec_bridge/record_json.h"

namespace qv {

void to_json(nlohmann::json& json, const CorpusManifestEntry& e) {
    json = {{"id", e.id},
            {"bucket", std::string(CorpusBuckets::rawValue(e.bucket))},
            {"filename", e.filename},
            {"source", e.source},
            {"license", e.license},
            {"has_ground_truth_svg", e.hasGroundTruthSVG},
            {"tags", e.tags},
            {"notes", e.notes},
            {"width", e.width},
            {"height", e.height}};
    if (e.groundTruthSVGPath)
        json["ground_truth_svg_path"] = *e.groundTruthSVGPath;
}

void from_json(const nlohmann::json& json, CorpusManifestEntry& e) {
    const RecordReader r = readRecord(json, "CorpusManifestEntry");
    e.id = r.text("id");
    const std::string bucket = r.text("bucket");
    const auto parsed = CorpusBuckets::fromRaw(bucket);
    if (!parsed)
        throw RecordDecodingError("CorpusManifestEntry: unknown bucket '" + bucket + "'");
    e.bucket = *parsed;
    e.filename = r.text("filename");
    e.source = r.text("source");
    e.license = r.text("license");
    e.hasGroundTruthSVG = r.flag("has_ground_truth_svg");
    e.groundTruthSVGPath = r.optionalText("ground_truth_svg_path");
    e.tags = r.texts("tags");
    e.notes = r.text("notes");
    e.width = r.integer("width");
    e.height = r.integer("height");
}

void to_json(nlohmann::json& json, const CorpusManifest& m) {
    json = {{"version", m.version},        {"generated_at", m.generatedAt},   {"corpus_root", m.corpusRoot},
            {"total_count", m.totalCount}, {"bucket_counts", m.bucketCounts}, {"entries", m.entries}};
}

void from_json(const nlohmann::json& json, CorpusManifest& m) {
    const RecordReader r = readRecord(json, "CorpusManifest");
    m.version = r.text("version");
    m.generatedAt = r.text("generated_at");
    m.corpusRoot = r.text("corpus_root");
    m.totalCount = r.integer("total_count");
    const nlohmann::json& counts = r.member("bucket_counts");
    if (!counts.is_object())
        throw RecordDecodingError("CorpusManifest: bucket_counts is not an object");
    m.bucketCounts.clear();
    for (const auto& [key, value] : counts.items()) {
        if (!value.is_number_integer())
            throw RecordDecodingError("CorpusManifest: bucket_counts." + key + " is not an integer");
        m.bucketCounts[key] = value.get<int64_t>();
    }
    m.entries.clear();
    for (const nlohmann::json& entry : r.list("entries"))
        m.entries.push_back(entry.get<CorpusManifestEntry>());
}

namespace CorpusManifests {

std::string encode(const CorpusManifest& manifest) {
    return PrettyJSON::write(nlohmann::json(manifest)) + "\n";
}

CorpusManifest read(const std::filesystem::path& manifestURL) {
    const std::string text = Files::readTextFile(manifestURL);
    try {
        return nlohmann::json::parse(text).get<CorpusManifest>();
    } catch (const std::exception& error) {
        throw CorpusManifestError("The corpus manifest " + manifestURL.string() +
                                  " could not be decoded: " + error.what());
    }
}

void requireSafeEntries(const CorpusManifest& manifest) {
    std::set<std::string> seen;
    for (std::size_t index = 0; index < manifest.entries.size(); ++index) {
        const CorpusManifestEntry& entry = manifest.entries[index];
        const std::string name = "Manifest entry " + std::to_string(index + 1) + " ('" + entry.id + "')";
        if (!CorpusPaths::isSafeFileNameComponent(entry.id))
            throw CorpusManifestError(name + " has an id that is not a single file name.");
        if (!seen.insert(entry.id).second)
            throw CorpusManifestError(name + " repeats the id of an earlier entry.");
        if (!CorpusPaths::isContainedRelativePath(entry.filename))
            throw CorpusManifestError(name + " has a filename outside the corpus root: '" + entry.filename +
                                      "'.");
    }
}

}  // namespace CorpusManifests
}  // namespace qv
