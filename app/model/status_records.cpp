#include "app/model/status_records.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "app/model/json_fields.h"

namespace qv::app {

using namespace json_fields;

double downloadPercent(std::int64_t downloadedBytes, std::int64_t totalBytes) {
    if (totalBytes == 0)
        return 0;
    const double percent = static_cast<double>(downloadedBytes) / static_cast<double>(totalBytes) * 100.0;
    return std::round(percent * 10.0) / 10.0;  // std::round takes halves away from zero
}

void to_json(Json& json, const ModelInfoDTO& value) {
    json = Json::object();
    json["precision"] = value.precision;
    json["label"] = value.label;
    json["repo"] = value.repo;
    json["revision"] = value.revision;
    json["size_gb"] = value.sizeGb;
    json["min_ram_gb"] = value.minRamGb;
    json["downloaded"] = value.downloaded;
    putOptional(json, "local_path", value.localPath);
    json["active"] = value.active;
}

void from_json(const Json& json, ModelInfoDTO& value) {
    ModelInfoDTO read;
    read.precision = required<std::string>(json, "precision");
    read.label = required<std::string>(json, "label");
    read.repo = required<std::string>(json, "repo");
    read.revision = required<std::string>(json, "revision");
    read.sizeGb = required<double>(json, "size_gb");
    read.minRamGb = required<std::int64_t>(json, "min_ram_gb");
    read.downloaded = required<bool>(json, "downloaded");
    read.localPath = optional<std::string>(json, "local_path");
    read.active = required<bool>(json, "active");
    value = std::move(read);
}

void to_json(Json& json, const ModelsStatusDTO& value) {
    json = Json::object();
    json["active_precision"] = value.activePrecision;
    json["model_loaded"] = value.modelLoaded;
    json["free_disk_gb"] = value.freeDiskGb;
    json["models"] = value.models;
}

void from_json(const Json& json, ModelsStatusDTO& value) {
    value = ModelsStatusDTO{required<std::string>(json, "active_precision"), required<bool>(json, "model_loaded"),
                            required<double>(json, "free_disk_gb"),
                            required<std::vector<ModelInfoDTO>>(json, "models")};
}

void to_json(Json& json, const ModelDownloadProgressDTO& value) {
    json = Json::object();
    json["precision"] = value.precision;
    json["file"] = value.file;
    json["file_index"] = value.fileIndex;
    json["file_count"] = value.fileCount;
    json["downloaded_bytes"] = value.downloadedBytes;
    json["total_bytes"] = value.totalBytes;
    json["percent"] = value.percent;
}

void from_json(const Json& json, ModelDownloadProgressDTO& value) {
    value = ModelDownloadProgressDTO{
        required<std::string>(json, "precision"),        required<std::string>(json, "file"),
        required<std::int64_t>(json, "file_index"),      required<std::int64_t>(json, "file_count"),
        required<std::int64_t>(json, "downloaded_bytes"), required<std::int64_t>(json, "total_bytes"),
        required<double>(json, "percent")};
}

void to_json(Json& json, const BridgeStatusDTO& value) {
    json = Json::object();
    json["status"] = value.status;
    json["version"] = value.version;
    json["bridge_enabled"] = value.bridgeEnabled;
    json["requires_token"] = value.requiresToken;
    json["allow_figma_loopback"] = value.allowFigmaLoopback;
    json["precision"] = value.precision;
    json["model_loaded"] = value.modelLoaded;
}

void from_json(const Json& json, BridgeStatusDTO& value) {
    value = BridgeStatusDTO{required<std::string>(json, "status"),
                            required<std::string>(json, "version"),
                            required<bool>(json, "bridge_enabled"),
                            required<bool>(json, "requires_token"),
                            required<bool>(json, "allow_figma_loopback"),
                            required<std::string>(json, "precision"),
                            required<bool>(json, "model_loaded")};
}

}  // namespace qv::app
