/*
 * Runs the operations whose options or results are JSON records. Options are dumped to JSON text
 * before the call, and result text is parsed into its record only after the call helper has copied
 * it and released the library string. applyPreset manages its own slots because one call returns
 * both a text and a byte buffer.
 */
#include <nlohmann/json.hpp>

#include "engine/vec_bridge/ferrox_vec_bridge.h"
#include "engine/vec_bridge/library_call_frame.h"
#include "base/json/record_families.h"
#include "vec/include/quorvel_vec.h"

namespace qv::FerroxVecBridge {
namespace {

// Encoded first, so that a record JSON cannot carry never reaches the library.
template <class Record>
std::string encoded(const Record& record) {
    return nlohmann::json(record).dump();
}

template <class Record>
Record decoded(const std::string& text) {
    try {
        return nlohmann::json::parse(text).get<Record>();
    } catch (const nlohmann::json::exception& error) {
        // not JSON, or a list where a record was due
        throw RecordDecodingError(error.what());
    }
}

}  // namespace

std::string prepareCutReady(const std::string& svg, const FabricationOptions& options) {
    // The JSON text is held in a local so that its c_str stays valid for the whole library call.
    const std::string json = encoded(options);
    return callStringResult("Unknown cut-ready optimization error", [&](char** out, char** err) {
        return qv_vec_prepare_cut_ready(svg.c_str(), json.c_str(), out, err);
    });
}

FabricationAudit analyzeFabrication(const std::string& svg) {
    return decoded<FabricationAudit>(callStringResult("Unknown fabrication audit error", [&](char** out, char** err) {
        return qv_vec_analyze_fabrication(svg.c_str(), out, err);
    }));
}

EditabilityMetrics computeEditability(const std::string& svg) {
    return decoded<EditabilityMetrics>(callStringResult("Unknown editability scoring error", [&](char** out, char** err) {
        return qv_vec_compute_editability(svg.c_str(), out, err);
    }));
}

std::vector<uint8_t> exportDXF(const std::string& svg, const DXFExportOptions& options) {
    const std::string json = encoded(options);
    return callBytesResult("Unknown DXF export error", [&](uint8_t** out, size_t* length, char** err) {
        return qv_vec_export_dxf(svg.c_str(), json.c_str(), out, length, err);
    });
}

std::vector<uint8_t> exportEPS(const std::string& svg, const EPSExportOptions& options) {
    const std::string json = encoded(options);
    return callBytesResult("Unknown EPS export error", [&](uint8_t** out, size_t* length, char** err) {
        return qv_vec_export_eps(svg.c_str(), json.c_str(), out, length, err);
    });
}

std::vector<PresetInfo> listPresets() {
    // No SVG is passed; the registry comes from the library alone and is decoded as a JSON array
    // of records.
    return decoded<std::vector<PresetInfo>>(callStringResult(
        "Unknown preset list error", [&](char** out, char** err) { return qv_vec_list_presets(out, err); }));
}

PresetApplyResult applyPreset(const std::string& svg, const PresetSpec& spec) {
    const std::string json = encoded(spec);
    LibraryStringSlots slots;
    LibraryBytes zip;
    const int32_t status = qv_vec_apply_preset(svg.c_str(), json.c_str(), &slots.output, &zip.data, &zip.length, &slots.error);
    // All three outputs are required: a missing archive fails even with a success status, and the
    // message, if any, comes from the same slots.
    if (status != QV_VEC_STATUS_OK || slots.output == nullptr || zip.data == nullptr)
        slots.fail(status, "Unknown preset apply error");
    // The text is copied out because slots.output is released when the function returns; if
    // decoding throws, both the string and the archive are still freed by their destructors.
    const std::string bundleJSON(slots.output);
    PresetApplyResult result;
    result.bundle = decoded<PresetBundle>(bundleJSON);
    // The undecoded bundle text is kept byte for byte beside the parsed record.
    result.rawBundleJSON.assign(bundleJSON.begin(), bundleJSON.end());
    result.zipData.assign(zip.data, zip.data + zip.length);
    return result;
}

}  // namespace qv::FerroxVecBridge
