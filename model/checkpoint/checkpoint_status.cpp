#include "model/checkpoint/checkpoint_status.h"

#include "model/io/json_record.h"

namespace qv::model {
namespace {

ModelCheckpointInfo decodeInfo(const JSONRecordReader& r) {
    ModelCheckpointInfo info;
    info.precision = r.text("precision");
    info.label = r.text("label");
    info.repo = r.text("repo");
    info.revision = r.text("revision");
    info.sizeGb = r.number("size_gb");
    info.minRamGb = r.integer("min_ram_gb");
    info.downloaded = r.boolean("downloaded");
    r.optional("local_path", info.localPath);
    info.active = r.boolean("active");
    return info;
}

}  // namespace

void to_json(nlohmann::ordered_json& j, const ModelCheckpointInfo& info) {
    j = nlohmann::ordered_json::object();
    j["precision"] = info.precision;
    j["label"] = info.label;
    j["repo"] = info.repo;
    j["revision"] = info.revision;
    j["size_gb"] = info.sizeGb;
    j["min_ram_gb"] = info.minRamGb;
    j["downloaded"] = info.downloaded;
    if (info.localPath)
        j["local_path"] = *info.localPath;
    j["active"] = info.active;
}

void from_json(const nlohmann::json& j, ModelCheckpointInfo& info) {
    info = decodeInfo(JSONRecordReader(j, "ModelCheckpointInfo"));
}

void to_json(nlohmann::ordered_json& j, const ModelsStatusSnapshot& s) {
    j = nlohmann::ordered_json::object();
    j["active_precision"] = s.activePrecision;
    j["model_loaded"] = s.modelLoaded;
    j["free_disk_gb"] = s.freeDiskGb;
    j["models"] = s.models;
}

void from_json(const nlohmann::json& j, ModelsStatusSnapshot& s) {
    const JSONRecordReader r(j, "ModelsStatusSnapshot");
    s.activePrecision = r.text("active_precision");
    s.modelLoaded = r.boolean("model_loaded");
    s.freeDiskGb = r.number("free_disk_gb");
    s.models.clear();
    const auto& models = r.array("models");
    for (std::size_t i = 0; i < models.size(); ++i) s.models.push_back(decodeInfo(r.element(models[i], "models", i)));
}

nlohmann::json ModelsStatusSnapshot::toDictionary() const {
    try {
        return nlohmann::json::parse(nlohmann::ordered_json(*this).dump());
    } catch (const nlohmann::json::exception&) {
        // Text that is not UTF-8 (a path) cannot be encoded: the caller gets no fields.
        return nlohmann::json::object();
    }
}

}  // namespace qv::model
