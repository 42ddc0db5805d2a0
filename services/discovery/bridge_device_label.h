#pragma once

#include <string_view>

namespace qv {

// The device a bridge's health answer names, and what a client assumes when the answer names
// none: this build decodes on the CPU through OpenBLAS.
inline constexpr std::string_view kBridgeDeviceLabel = "CPU (OpenBLAS) Native";

}  // namespace qv
