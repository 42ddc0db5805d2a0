/*
 * Records for the settings window and the empty canvas: the on-device model's status, download
 * progress, and the local bridge's status. ModelInfoDTO, ModelsStatusDTO, ModelDownloadProgressDTO
 * and BridgeStatusDTO each get a RecordTable specialisation that maps snake_case JSON keys to
 * members. The to_json and from_json overloads declared at the end use those tables through the
 * shared record codec. The download stream events are plain structs gathered in one variant. They
 * have no JSON form, and a complete event carries a whole ModelsStatusDTO.
 */
#pragma once
// The state of the on-device model (active precision, cached checkpoints, download progress)
// and of the local bridge, as the settings window and the empty canvas show it.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"

namespace qv::app {

struct ModelInfoDTO {
    std::string precision;  // "q8" or "bf16"
    std::string label;
    std::string repo;
    std::string revision;
    double sizeGb = 0;
    std::int64_t minRamGb = 0;
    bool downloaded = false;
    std::optional<std::string> localPath;  // present exactly when downloaded
    bool active = false;

    // Identity is the precision string alone. Two entries with the same precision share an id even
    // when other fields differ; operator== still compares every field.
    const std::string& id() const { return precision; }
    friend bool operator==(const ModelInfoDTO&, const ModelInfoDTO&) = default;
};

struct ModelsStatusDTO {
    std::string activePrecision;
    bool modelLoaded = false;
    double freeDiskGb = 0;
    // Each entry's precision should match one of the values that activePrecision can take.
    std::vector<ModelInfoDTO> models;  // "q8" first, "bf16" second

    friend bool operator==(const ModelsStatusDTO&, const ModelsStatusDTO&) = default;
};

struct ModelDownloadProgressDTO {
    std::string precision;
    std::string file;
    std::int64_t fileIndex = 0;  // from 1
    std::int64_t fileCount = 0;
    std::int64_t downloadedBytes = 0;  // over the whole download, not the current file
    std::int64_t totalBytes = 0;
    // downloadPercent below computes the percent from downloadedBytes and totalBytes at one
    // decimal.
    double percent = 0;

    friend bool operator==(const ModelDownloadProgressDTO&, const ModelDownloadProgressDTO&) = default;
};

// downloadedBytes / totalBytes × 100 to one decimal, halves away from zero; 0 while the total is 0.
double downloadPercent(std::int64_t downloadedBytes, std::int64_t totalBytes);

// One event of a checkpoint download as the engine streams it. No JSON form, no equality.
struct ModelDownloadStage {
    std::string message;
};
struct ModelDownloadProgress {
    ModelDownloadProgressDTO progress;
};
struct ModelDownloadComplete {
    ModelsStatusDTO status;
};
struct ModelDownloadError {
    std::string message;
};
using ModelDownloadStreamEvent =
    std::variant<ModelDownloadStage, ModelDownloadProgress, ModelDownloadComplete, ModelDownloadError>;

struct BridgeStatusDTO {
    std::string status;   // "ok"
    std::string version;  // the bridge interface's version, "1.0.0"
    // The bridge state as the local bridge reports it, read from JSON through the table below.
    bool bridgeEnabled = false;
    bool requiresToken = false;
    bool allowFigmaLoopback = false;
    std::string precision;
    bool modelLoaded = false;

    friend bool operator==(const BridgeStatusDTO&, const BridgeStatusDTO&) = default;
};

}  // namespace qv::app

// Each field's string is the JSON key for that member. Renaming a key changes the wire format, and
// the codec rejects keys under other spellings.
template <>
struct qv::RecordTable<qv::app::ModelInfoDTO> {
    using R = app::ModelInfoDTO;
    static constexpr std::string_view name = "ModelInfoDTO";
    // local_path is an optional member, so the codec can leave it absent.
    static constexpr auto members = std::tuple{
        field("precision", &R::precision),
        field("label", &R::label),
        field("repo", &R::repo),
        field("revision", &R::revision),
        field("size_gb", &R::sizeGb),
        field("min_ram_gb", &R::minRamGb),
        field("downloaded", &R::downloaded),
        field("local_path", &R::localPath),
        field("active", &R::active),
    };
};

template <>
struct qv::RecordTable<qv::app::ModelsStatusDTO> {
    using R = app::ModelsStatusDTO;
    static constexpr std::string_view name = "ModelsStatusDTO";
    static constexpr auto members = std::tuple{
        field("active_precision", &R::activePrecision),
        field("model_loaded", &R::modelLoaded),
        field("free_disk_gb", &R::freeDiskGb),
        field("models", &R::models),
    };
};

template <>
struct qv::RecordTable<qv::app::ModelDownloadProgressDTO> {
    using R = app::ModelDownloadProgressDTO;
    static constexpr std::string_view name = "ModelDownloadProgressDTO";
    // percent is carried as sent and is not recomputed on reading.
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

template <>
struct qv::RecordTable<qv::app::BridgeStatusDTO> {
    using R = app::BridgeStatusDTO;
    static constexpr std::string_view name = "BridgeStatusDTO";
    static constexpr auto members = std::tuple{
        field("status", &R::status),
        field("version", &R::version),
        field("bridge_enabled", &R::bridgeEnabled),
        field("requires_token", &R::requiresToken),
        field("allow_figma_loopback", &R::allowFigmaLoopback),
        field("precision", &R::precision),
        field("model_loaded", &R::modelLoaded),
    };
};

namespace qv::app {

// These overloads are declared in qv::app, next to the types, so nlohmann finds them by
// argument-dependent lookup for json(value) and get<T>().
void to_json(nlohmann::json& json, const ModelInfoDTO& value);
void from_json(const nlohmann::json& json, ModelInfoDTO& value);
void to_json(nlohmann::json& json, const ModelsStatusDTO& value);
void from_json(const nlohmann::json& json, ModelsStatusDTO& value);
void to_json(nlohmann::json& json, const ModelDownloadProgressDTO& value);
void from_json(const nlohmann::json& json, ModelDownloadProgressDTO& value);
void to_json(nlohmann::json& json, const BridgeStatusDTO& value);
void from_json(const nlohmann::json& json, BridgeStatusDTO& value);

}  // namespace qv::app
