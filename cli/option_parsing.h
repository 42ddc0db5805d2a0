#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/pipeline/native_engine_protocol.h"

// Turns the texts and numbers the argument parser hands over into checked values. The first
// three throw CLIFailure::usage quoting the value as typed; every one runs before a file is touched.
namespace qv::CLIActions {

struct PhysicalWidthAndUnits {
    std::optional<double> physicalWidth;
    std::string units;       // "mm" or "in"
    std::string dxfVersion;  // "R12" or "R2000"
};

// The model checkpoint label, "q8" or "bf16".
std::string parsePrecision(std::string_view raw);
NativeTraceMode parseTraceMode(std::string_view raw);
PhysicalWidthAndUnits parsePhysicalWidthAndUnits(std::optional<double> widthMm, std::optional<double> widthIn,
                                                 std::string_view dxfVersionRaw);
// The --min-ssim gate: absent stays absent; anything but a finite number from 0 to 1 (the
// argument parser lets "nan" and "inf" through as numbers) throws CLIFailure::usage.
std::optional<double> parseMinSSIM(std::optional<double> minSsim);
// Colours of a comma list, trimmed, empties dropped, each as "#rrggbb"; absent when nothing is
// left. A piece that is no CSS solid colour throws CLIFailure::usage rather than being ignored.
std::optional<std::vector<std::string>> parsePalette(const std::optional<std::string>& raw);
// A machine preset's identifier or "cut-ready", trimmed and in any case, as typed; absent stays
// absent. Anything else throws CLIFailure::usage naming the accepted identifiers.
std::optional<std::string> parsePresetID(const std::optional<std::string>& raw);

}  // namespace qv::CLIActions
