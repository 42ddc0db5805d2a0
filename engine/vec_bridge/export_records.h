#pragma once
// The option records of the DXF and EPS writers as the rest of the system holds them.

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "base/json/record_table.h"

namespace qv {

struct DXFExportOptions {
    std::optional<double> physicalWidth;  // drawing width in `units`
    std::string units = "mm";
    std::string version = "R2000";  // "R12" or "R2000"
    bool useSplines = false;

    friend bool operator==(const DXFExportOptions&, const DXFExportOptions&) = default;
};

struct EPSExportOptions {
    bool cmyk = false;  // colours as CMYK instead of RGB

    friend bool operator==(const EPSExportOptions&, const EPSExportOptions&) = default;
};

template <>
struct RecordTable<DXFExportOptions> {
    static constexpr std::string_view name = "DXFExportOptions";
    static constexpr auto members = std::tuple{
        field("physical_width", &DXFExportOptions::physicalWidth),
        field("units", &DXFExportOptions::units),
        field("version", &DXFExportOptions::version),
        field("use_splines", &DXFExportOptions::useSplines),
    };
    static constexpr NonFinite nonFinite = NonFinite::refused;
};

template <>
struct RecordTable<EPSExportOptions> {
    static constexpr std::string_view name = "EPSExportOptions";
    static constexpr auto members = std::tuple{
        field("cmyk", &EPSExportOptions::cmyk),
    };
};

void to_json(nlohmann::json& json, const DXFExportOptions& options);
void from_json(const nlohmann::json& json, DXFExportOptions& options);
void to_json(nlohmann::json& json, const EPSExportOptions& options);
void from_json(const nlohmann::json& json, EPSExportOptions& options);

}  // namespace qv
