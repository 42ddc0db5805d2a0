#pragma once
// The checked arguments of one vectorize_image call and the conversion it ends with, shared by the
// bridge road and the in-process road.

#include <filesystem>
#include <optional>
#include <string>

#include "engine/pipeline/native_engine_protocol.h"

namespace qv::MCPTools {

struct ImageRequest {
    std::filesystem::path image;
    NativeTraceMode mode = NativeTraceMode::accurate;
    std::string modeLabel;  // the mode as typed, lower-cased; "auto" reports as "accurate"
    bool colorSnap = true;
    std::optional<bool> stripBackground;
    bool currentColor = false;
    std::optional<std::string> presetID;  // trimmed, lower-cased, never empty
    bool machinePreset = false;
    bool cutReady = false;
};

struct ImageConversion {
    std::string svg;
    std::string modeUsed;
    std::string winnerName;
    NativeAccuracyMetrics metrics;
    bool viaDaemon = false;
};

}  // namespace qv::MCPTools
