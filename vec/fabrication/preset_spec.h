#pragma once
// The request of a machine or print preset, as the library's callers send it.

#include <cstdint>
#include <optional>
#include <string>

namespace qv::fabrication {

struct PresetSpec {
    std::string preset_id = "cricut_vinyl";
    std::optional<double> physical_width;  // output width in `units`; absent takes the preset's own
    std::string units = "in";
    std::optional<uint64_t> max_colors;
    std::optional<bool> strip_background;  // absent leaves the choice to the preset
    bool include_underbase = true;
    double choke_pt = 0.5;  // points
    double trap_pt = 0.0;   // points
    bool include_registration_marks = true;
    std::string variant = "journal";  // "journal" or "patent" for journal_patent
};

inline PresetSpec presets_spec_default() { return {}; }

}  // namespace qv::fabrication
