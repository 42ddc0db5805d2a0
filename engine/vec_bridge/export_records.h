#pragma once
// The option records of the DXF and EPS writers as the rest of the system holds them.

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace qv {

// Keys "physical_width" (left out when absent), "units", "version", "use_splines".
struct DXFExportOptions {
    std::optional<double> physicalWidth;  // drawing width in `units`
    std::string units = "mm";
    std::string version = "R2000";  // "R12" or "R2000"
    bool useSplines = false;

    friend bool operator==(const DXFExportOptions&, const DXFExportOptions&) = default;
};

// Key "cmyk": colours as CMYK instead of RGB.
struct EPSExportOptions {
    bool cmyk = false;

    friend bool operator==(const EPSExportOptions&, const EPSExportOptions&) = default;
};

void to_json(nlohmann::json& json, const DXFExportOptions& options);
void from_json(const nlohmann::json& json, DXFExportOptions& options);
void to_json(nlohmann::json& json, const EPSExportOptions& options);
void from_json(const nlohmann::json& json, EPSExportOptions& options);

}  // namespace qv
