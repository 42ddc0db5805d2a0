#pragma once

#include <array>
#include <string_view>

namespace qv {

// The presets that make a bundle of their own; "cut-ready" is not one of them (it only switches
// cut preparation on).
inline constexpr std::array<std::string_view, 5> kMachinePresetIDs = {
    "cricut_vinyl", "lightburn_laser", "screenprint_dtf", "embroidery_prep", "journal_patent"};

// Compares exactly: callers trim and lower-case the identifier first.
constexpr bool isMachinePresetID(std::string_view id) {
    for (const std::string_view known : kMachinePresetIDs) {
        if (known == id)
            return true;
    }
    return false;
}

}  // namespace qv
