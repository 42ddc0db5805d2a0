#pragma once
// The conversion options a command's shared flags ask for, checked in the order the commands
// check them before any file is read.

#include <optional>
#include <string_view>

#include "cli/command_values.h"
#include "engine/conversion/conversion_options.h"

namespace qv::CLIActions {

// Mode, precision, then (for batch) the format list, then widths and DXF version, then the
// similarity gate; the first one refused throws CLIFailure::usage. The rest is taken as given:
// the preset id untrimmed, background stripping on or left to the engine, the EPS choice on or
// left to the preset.
ConversionOptions checkedConversionOptions(const ConversionFlags& flags,
                                           std::optional<std::string_view> formats = std::nullopt);

}  // namespace qv::CLIActions
