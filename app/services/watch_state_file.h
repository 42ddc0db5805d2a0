#pragma once
// The watch state file "watch_state.json": every fingerprint the folder watcher has recorded, by
// watched root (its canonical path) and by the file's relative path below it. Entries are never
// removed. Written pretty, keys sorted, atomically; read strictly (all four keys of every
// fingerprint).

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"

namespace qv::app {

struct WatchFileFingerprint {
    std::string relativePath;
    std::int64_t fileSize = 0;
    double mtimeEpoch = 0;     // seconds since 1970 UTC
    std::string sha256Prefix;  // 16 lower-case hex digits of the content's SHA-256; empty when unreadable

    friend bool operator==(const WatchFileFingerprint&, const WatchFileFingerprint&) = default;
};

using RootFingerprints = std::map<std::string, WatchFileFingerprint>;  // by relative path
using WatchState = std::map<std::string, RootFingerprints>;            // by root path

}  // namespace qv::app

template <>
struct qv::RecordTable<qv::app::WatchFileFingerprint> {
    using R = app::WatchFileFingerprint;
    static constexpr std::string_view name = "WatchFileFingerprint";
    static constexpr auto members = std::tuple{
        field("fileSize", &R::fileSize),
        field("mtimeEpoch", &R::mtimeEpoch),
        field("relativePath", &R::relativePath),
        field("sha256Prefix", &R::sha256Prefix),
    };
};

namespace qv::app {

void to_json(nlohmann::json& json, const WatchFileFingerprint& fingerprint);
void from_json(const nlohmann::json& json, WatchFileFingerprint& fingerprint);

namespace WatchStateFile {

// A missing file is an empty state. A file that cannot be read or decoded is an empty state too,
// and is first renamed "<name>.bad" beside itself, so that the next save loses nothing a person
// might want back.
WatchState load(const std::filesystem::path& file);
// Creates the folder; false, with the file as it was, when the state cannot be written.
bool save(const WatchState& state, const std::filesystem::path& file);

}  // namespace WatchStateFile
}  // namespace qv::app
