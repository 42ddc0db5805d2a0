/*
 * JSON conversion for the corpus manifest and its entries, reading a manifest file, and checking
 * its entries before their ids and filenames are used as paths. The four converters hand each
 * struct to the generic record codec, driven by the RecordTable declarations in the header. read
 * decodes a whole manifest and reports any decoding failure as CorpusManifestError.
 * requireSafeEntries is a separate step that callers run on a decoded manifest.
 */
#include "services/benchmark/corpus_manifest.h"

#include <set>

#include <nlohmann/json.hpp>

#include "base/files/text_file.h"
#include "base/json/pretty_json.h"
#include "base/json/record_codec.h"
#include "base/json/record_families.h"
#include "services/benchmark/corpus_paths.h"

namespace qv {

void to_json(nlohmann::json& json, const CorpusManifestEntry& entry) {
    RecordJSON::write(json, entry);
}
// Decoding uses the same recordDecoding() options as the run records, so a missing key or a
// wrongly typed value fails in the same way.
void from_json(const nlohmann::json& json, CorpusManifestEntry& entry) {
    RecordJSON::read(json, entry, recordDecoding());
}

void to_json(nlohmann::json& json, const CorpusManifest& manifest) {
    RecordJSON::write(json, manifest);
}
void from_json(const nlohmann::json& json, CorpusManifest& manifest) {
    RecordJSON::read(json, manifest, recordDecoding());
}

namespace CorpusManifests {

// The trailing line break is added here because PrettyJSON::write does not add one.
std::string encode(const CorpusManifest& manifest) {
    return PrettyJSON::write(nlohmann::json(manifest)) + "\n";
}

CorpusManifest read(const std::filesystem::path& manifestURL) {
    // The file is read outside the try, so a read failure reaches the caller as its own error
    // rather than as CorpusManifestError.
    const std::string text = Files::readTextFile(manifestURL);
    try {
        // Catching std::exception covers both a syntax error from parse and a record decoding
        // error from get.
        return nlohmann::json::parse(text).get<CorpusManifest>();
    } catch (const std::exception& error) {
        throw CorpusManifestError("The corpus manifest " + manifestURL.string() +
                                  " could not be decoded: " + error.what());
    }
}

// Entries are checked in order and only the first problem is thrown. The index in the message is
// one-based: for ids "a", "b", "a", the message is "Manifest entry 3 ('a') repeats the id of an
// earlier entry."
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
