#include "engine/vec_bridge/export_records.h"

#include <nlohmann/json.hpp>

#include "engine/vec_bridge/record_json.h"

namespace qv {

void to_json(nlohmann::json& json, const DXFExportOptions& o) {
    json = {{"units", o.units}, {"version", o.version}, {"use_splines", o.useSplines}};
    if (o.physicalWidth) json["physical_width"] = finiteForEncoding(*o.physicalWidth, "DXFExportOptions");
}

void from_json(const nlohmann::json& json, DXFExportOptions& o) {
    const RecordReader r = readRecord(json, "DXFExportOptions");
    o.physicalWidth = r.optionalNumber("physical_width");
    o.units = r.text("units");
    o.version = r.text("version");
    o.useSplines = r.flag("use_splines");
}

void to_json(nlohmann::json& json, const EPSExportOptions& o) {
    json = {{"cmyk", o.cmyk}};
}

void from_json(const nlohmann::json& json, EPSExportOptions& o) {
    o.cmyk = readRecord(json, "EPSExportOptions").flag("cmyk");
}

}  // namespace qv
