#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/conversion/conversion_options.h"

namespace qv::CLIActions {

struct BridgeConvertOutcome {
    std::vector<std::uint8_t> bytes;  // the output file
    std::string winnerName;
    double ssim = 0;
    double edgeIoU = 0;
};

// The output of the options' first format, made by the bridge the discovery file names from the
// image at `input` (absolute), when one answers its health probe at the options' precision (any
// precision in facetor mode) and returns that output. Nothing otherwise: every give-up is silent
// and the caller converts in-process.
std::optional<BridgeConvertOutcome> convertThroughBridge(const std::filesystem::path& input, const std::string& stem,
                                                         const ConversionOptions& options,
                                                         const std::filesystem::path& bridgeFile);

}  // namespace qv::CLIActions
