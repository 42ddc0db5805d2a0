#pragma once
// Colour plates made the plain way, for comparison: the whole document serialised and
// parsed again for every colour, and the copy filtered in place. What the exporter
// writes must match it byte for byte; the benchmark times it beside the exporter.

#include <string>
#include <vector>

namespace qv::separations_reference {

struct ReferencePlate {
    std::string color;
    std::string markup;
    long long shapeCount = 0;
};

// The plates of every colour in the order the exporter lists them, with registration
// marks when asked for.
std::vector<ReferencePlate> plates(const std::string& svg, bool includeRegistrationMarks);

}  // namespace qv::separations_reference
