#pragma once
// One colour of a preset preview as a candidate's state remembers it. The studio only keeps and
// compares these; the library's preset bundle is what fills them.

#include <array>
#include <string>

namespace qv::app {

struct PantoneMatch {
    std::string code;
    std::string name;
    std::string hex;
    std::array<double, 4> cmyk{};
    double deltaE = 0;
    std::string note;

    friend bool operator==(const PantoneMatch&, const PantoneMatch&) = default;
};

struct PresetColorSpec {
    std::string hex;
    std::array<double, 4> cmyk{};
    PantoneMatch pantonePms;
    std::string role;

    // The CMYK figures follow from the colour, so they take no part in equality.
    friend bool operator==(const PresetColorSpec& a, const PresetColorSpec& b) {
        return a.hex == b.hex && a.role == b.role && a.pantonePms == b.pantonePms;
    }
};

}  // namespace qv::app
