#pragma once
// The status records every front end shows for the checkpoints: one per precision and the
// snapshot of both with the active precision, the load state and the free disk space.
// JSON keys are snake_case and written in declaration order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"

namespace qv::model {

struct ModelCheckpointInfo {
    std::string precision;  // "q8" or "bf16"
    std::string label;
    std::string repo;
    std::string revision;  // the pinned one, also when another snapshot was found
    double sizeGb = 0;
    std::int64_t minRamGb = 0;
    bool downloaded = false;
    std::optional<std::string> localPath;  // written only when present
    bool active = false;

    friend bool operator==(const ModelCheckpointInfo&, const ModelCheckpointInfo&) = default;
};

struct ModelsStatusSnapshot {
    std::string activePrecision;
    bool modelLoaded = false;
    double freeDiskGb = 0;  // decimal gigabytes, two decimals
    std::vector<ModelCheckpointInfo> models;  // q8, then bf16

    // The JSON object front ends embed in their answers; empty if it cannot be encoded.
    nlohmann::json toDictionary() const;
    friend bool operator==(const ModelsStatusSnapshot&, const ModelsStatusSnapshot&) = default;
};

}  // namespace qv::model

template <>
struct qv::RecordTable<qv::model::ModelCheckpointInfo> {
    using R = model::ModelCheckpointInfo;
    static constexpr std::string_view name = "ModelCheckpointInfo";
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
struct qv::RecordTable<qv::model::ModelsStatusSnapshot> {
    using R = model::ModelsStatusSnapshot;
    static constexpr std::string_view name = "ModelsStatusSnapshot";
    static constexpr auto members = std::tuple{
        field("active_precision", &R::activePrecision),
        field("model_loaded", &R::modelLoaded),
        field("free_disk_gb", &R::freeDiskGb),
        field("models", &R::models),
    };
};

namespace qv::model {

// Every key is required when decoding except "local_path"; errors are JSONRecordError.
void to_json(nlohmann::ordered_json& json, const ModelCheckpointInfo& info);
void from_json(const nlohmann::json& json, ModelCheckpointInfo& info);
void to_json(nlohmann::ordered_json& json, const ModelsStatusSnapshot& snapshot);
void from_json(const nlohmann::json& json, ModelsStatusSnapshot& snapshot);

}  // namespace qv::model
