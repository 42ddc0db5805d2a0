/*
 * Reads and writes the folder watcher's fingerprint map as a JSON object of objects: watched root,
 * then relative path, then one fingerprint record. load() turns every failure into an empty state
 * and renames the bad file aside; save() turns every failure into false. Fingerprints go through
 * the record table's codec, both ways.
 */
#include "app/services/watch_state_file.h"

#include <system_error>

#include <nlohmann/json.hpp>

#include "base/files/atomic_file.h"
#include "base/files/regular_file.h"
#include "base/json/pretty_json.h"
#include "base/json/record_codec.h"
#include "base/json/record_families.h"

namespace qv::app {

void to_json(nlohmann::json& json, const WatchFileFingerprint& fingerprint) {
    RecordJSON::write(json, fingerprint);
}
void from_json(const nlohmann::json& json, WatchFileFingerprint& fingerprint) {
    // recordDecoding() makes the record read strictly, so a fingerprint with a missing or
    // ill-typed key throws here and fails the whole load.
    RecordJSON::read(json, fingerprint, recordDecoding());
}

namespace WatchStateFile {
namespace {

namespace fs = std::filesystem;

// A fingerprint entry takes about 150 bytes: this holds the state of some 400,000 watched files,
// and anything put in the file's place (a FIFO, a device, a link to /dev/zero) is read no further
// than this, never waited on.
constexpr std::size_t kMaxStateBytes = 64u << 20;

WatchState decode(const std::string& text) {
    // Malformed JSON throws here; load() catches it like any other decode failure.
    const nlohmann::json root = nlohmann::json::parse(text);
    if (!root.is_object())
        throw std::runtime_error("the watch state is not an object");
    WatchState state;
    for (const auto& [rootPath, files] : root.items()) {
        if (!files.is_object())
            throw std::runtime_error("a watched root's fingerprints are not an object");
        // Taking the root through operator[] keeps a root with no fingerprints, so an empty "{}"
        // entry survives a load and save.
        RootFingerprints& fingerprints = state[rootPath];
        for (const auto& [relativePath, fingerprint] : files.items())
            fingerprints.emplace(relativePath, fingerprint.get<WatchFileFingerprint>());
    }
    return state;
}

void keepAside(const fs::path& file) {
    std::error_code error;
    // The rename's own failure is ignored; load() still returns an empty state.
    fs::rename(file, fs::path(file.string() + ".bad"), error);
}

}  // namespace

WatchState load(const fs::path& file) {
    std::error_code error;
    // An error while checking for the file counts as a missing file: empty state, nothing renamed.
    if (!fs::exists(file, error))
        return {};
    try {
        // A read over kMaxStateBytes or of a non-regular file throws too, so it is renamed aside
        // like a file that does not decode.
        return decode(Files::readRegularFile(file, kMaxStateBytes));
    } catch (const std::exception&) {
        keepAside(file);
        return {};
    }
}

bool save(const WatchState& state, const fs::path& file) {
    try {
        nlohmann::json root = nlohmann::json::object();
        for (const auto& [rootPath, files] : state) {
            // Each root gets an object even when it holds no files, so empty roots are written as
            // "{}".
            nlohmann::json& entries = root[rootPath] = nlohmann::json::object();
            for (const auto& [relativePath, fingerprint] : files) entries[relativePath] = fingerprint;
        }
        // nlohmann's default object keeps its keys in a std::map, which is what sorts them; the
        // atomic write leaves the old file in place if it fails.
        Files::writeFileAtomically(file, PrettyJSON::write(root));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace WatchStateFile
}  // namespace qv::app
