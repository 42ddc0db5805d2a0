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
    const auto r = readRecord(json, "ModelInfoDTO");
    ModelInfoDTO read;
    read.precision = r.text("precision");
    read.label = r.text("label");
    read.repo = r.text("repo");
    read.revision = r.text("revision");
    read.sizeGb = r.number("size_gb");
    read.minRamGb = r.integer("min_ram_gb");
    read.downloaded = r.flag("downloaded");
    read.localPath = r.optionalText("local_path");
    read.active = r.flag("active");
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
    const auto r = readRecord(json, "ModelsStatusDTO");
    value = ModelsStatusDTO{r.text("active_precision"), r.flag("model_loaded"),
                            r.number("free_disk_gb"),
                            nestedList<ModelInfoDTO>(r, "models")};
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
    const auto r = readRecord(json, "ModelDownloadProgressDTO");
    value = ModelDownloadProgressDTO{
        r.text("precision"),        r.text("file"),
        r.integer("file_index"),      r.integer("file_count"),
        r.integer("downloaded_bytes"), r.integer("total_bytes"),
        r.number("percent")};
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
    const auto r = readRecord(json, "BridgeStatusDTO");
    value = BridgeStatusDTO{r.text("status"),
                            r.text("version"),
                            r.flag("bridge_enabled"),
                            r.flag("requires_token"),
                            r.flag("allow_figma_loopback"),
                            r.text("precision"),
                            r.flag("model_loaded")};
}

}  // namespace qv::app
