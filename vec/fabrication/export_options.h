#pragma once
// Options of the two CAD writers, as the library's callers send them.

#include <optional>
#include <string>

namespace qv::fabrication {

struct DXFExportOptions {
    std::optional<double> physical_width;  // drawing width in `units`; absent keeps document units
    std::string units = "mm";
    std::string version = "R2000";  // "R12" or "R2000"
    bool use_splines = false;       // curves as splines rather than flattened polylines
};

inline DXFExportOptions dxf_options_default() { return {}; }

struct EPSExportOptions {
    bool cmyk = false;  // colours as CMYK instead of RGB
};

}  // namespace qv::fabrication
