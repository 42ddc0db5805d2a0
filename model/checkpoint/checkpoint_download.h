#pragma once
// Downloads one precision's checkpoint repository from the model hub into the hub cache,
// file after file: each body grows a ".part" file in "blobs", becomes the blob once its
// size (and, when the listing gives it, its SHA-256) matches, and is linked into the
// snapshot; "refs/main" is written after the last file. Files already in the snapshot at
// their listed size are not fetched again. Two downloads of one precision exclude each
// other through a lock in the repository folder.

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"
#include "model/checkpoint/hub_session.h"
#include "model/config/model_precision.h"

namespace qv::model {

struct CheckpointDownloadProgress {
    std::string precision;  // "q8" or "bf16"
    std::string file;       // the current file's path in the repository
    std::int64_t fileIndex = 0;  // from 1
    std::int64_t fileCount = 0;
    std::int64_t downloadedBytes = 0;  // over the whole download
    std::int64_t totalBytes = 0;       // the listed sizes of every file to fetch
    double percent = 0;                // one decimal; may exceed 100 when files outgrow their listing

    friend bool operator==(const CheckpointDownloadProgress&, const CheckpointDownloadProgress&) = default;
};

}  // namespace qv::model

template <>
struct qv::RecordTable<qv::model::CheckpointDownloadProgress> {
    using R = model::CheckpointDownloadProgress;
    static constexpr std::string_view name = "CheckpointDownloadProgress";
    static constexpr auto members = std::tuple{
        field("precision", &R::precision),
        field("file", &R::file),
        field("file_index", &R::fileIndex),
        field("file_count", &R::fileCount),
        field("downloaded_bytes", &R::downloadedBytes),
        field("total_bytes", &R::totalBytes),
        field("percent", &R::percent),
    };
};

namespace qv::model {

// Written in table order, all required (JSONRecordError).
void to_json(nlohmann::ordered_json& json, const CheckpointDownloadProgress& progress);
void from_json(const nlohmann::json& json, CheckpointDownloadProgress& progress);

// downloaded / total × 100 with one decimal, halves away from zero; 0 while the total is
// below 1 byte.
double downloadPercent(std::int64_t downloadedBytes, std::int64_t totalBytes);

// One row of the hub's listing of a repository; visible for tests.
struct RepoTreeFile {
    std::string type;
    std::string path;
    std::optional<std::int64_t> size;
    std::optional<std::string> oid;
    std::optional<std::string> sha256;  // "lfs"."oid" when it is a SHA-256

    friend bool operator==(const RepoTreeFile&, const RepoTreeFile&) = default;
};

}  // namespace qv::model

// The row's own keys; "sha256" comes from its "lfs" block.
template <>
struct qv::RecordTable<qv::model::RepoTreeFile> {
    using R = model::RepoTreeFile;
    static constexpr std::string_view name = "RepoTreeFile";
    static constexpr auto members = std::tuple{
        field("type", &R::type),
        field("path", &R::path),
        field("size", &R::size),
        field("oid", &R::oid),
    };
};

namespace qv::model {

// Throws nlohmann's parse_error or JSONRecordError.
std::vector<RepoTreeFile> decodeRepoTree(const std::string& body);

using CheckpointProgressCallback = std::function<void(const CheckpointDownloadProgress&)>;

namespace HubCheckpointManager {

// Blocks the calling (worker) thread until the download ends; `onProgress` is called on
// it once per event, in order. Errors: HubCheckpointError (the listing: code 1; a file:
// code 2; bad URL; unsafe listing or cache; a body unlike its listing; a download already
// running), CheckpointDownloadCancelled, std::filesystem::filesystem_error and the
// listing's JSON errors. Nothing is written before the listing is fetched and checked.
void download(MLXModelPrecision precision, const HubSession& session, const CheckpointProgressCallback& onProgress,
              std::stop_token stop);

}  // namespace HubCheckpointManager
}  // namespace qv::model
