#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "services/batch/batch_output_format.h"
#include "engine/pipeline/native_engine_protocol.h"
#include "engine/vec_bridge/export_records.h"

namespace qv::CLIActions {

// What convert asks of a running bridge, all of it checked and derived before any work.
struct BridgeConvertJob {
    std::filesystem::path input;  // absolute
    std::string stem;
    NativeTraceMode mode = NativeTraceMode::accurate;
    std::string precision;  // "q8" or "bf16"
    BatchOutputFormat format = BatchOutputFormat::svg;
    bool colorSnap = true;
    std::int64_t maxTokens = 0;
    bool autoFallback = false;
    std::optional<double> minSSIM;
    bool monochromeCurrentColor = false;
    bool retype = false;
    bool outlineText = false;
    bool stripBackground = false;
    bool cutReady = false;
    bool expandStrokes = false;
    bool weldSameColor = false;
    bool knockoutOverlaps = false;
    DXFExportOptions dxf;
    bool epsCMYK = false;
    std::optional<std::vector<std::string>> palette;
    std::optional<std::int64_t> maxColors;
    std::optional<std::string> presetID;  // trimmed, lower-cased
    bool includeUnderbase = true;
    std::string variant;
};

struct BridgeConvertOutcome {
    std::vector<std::uint8_t> bytes;  // the output file
    std::string winnerName;
    double ssim = 0;
    double edgeIoU = 0;
};

// The batch-item request: the input by path and, when it can be read, by content; the conversion,
// edit and output settings; the preset keys only with a preset.
nlohmann::json bridgeConvertBody(const BridgeConvertJob& job);

// The output made by the bridge the discovery file names, when one answers its health probe at
// the job's precision (any precision in facetor mode) and returns the output. Nothing otherwise:
// every give-up is silent and the caller converts in-process.
std::optional<BridgeConvertOutcome> convertThroughBridge(const BridgeConvertJob& job,
                                                         const std::filesystem::path& bridgeFile);

}  // namespace qv::CLIActions
