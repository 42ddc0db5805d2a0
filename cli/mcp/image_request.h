#pragma once
// The checked arguments of one vectorize_image call and the conversion it ends with, whether a
// running bridge or the server's own engine converted.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/conversion/conversion_options.h"
#include "engine/pipeline/run_results.h"

namespace qv::MCPTools {

struct ImageRequest {
    std::filesystem::path image;
    std::string modeLabel;  // the mode as typed, lower-cased; "auto" reports as "accurate"
    // The tool's conversion: the mode, colour snapping, the background, currentColor and the
    // preset (trimmed, lower-cased, never empty); the SVG alone as output.
    ConversionOptions options;
};

struct ImageConversion {
    std::string svg;
    std::string modeUsed;
    std::string winnerName;
    NativeAccuracyMetrics metrics;
    bool viaDaemon = false;
};

}  // namespace qv::MCPTools
