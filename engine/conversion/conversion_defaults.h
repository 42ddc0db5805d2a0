#pragma once
// The defaults of a conversion that every face states in its own terms: the options record, and
// the command line's flags, which show them in their help. Nothing to link: the light executable
// that only parses its flags reads them too.

#include <cstdint>

namespace qv {

// The model's token budget for one decode.
inline constexpr std::int64_t kDefaultMaxTokens = 12000;
inline constexpr const char* kDefaultPrecision = "q8";
inline constexpr const char* kDefaultModeName = "accurate";
inline constexpr const char* kDefaultPresetVariant = "journal";
// DXF R12 is what every cutter and laser program reads.
inline constexpr const char* kDefaultDXFVersion = "R12";

}  // namespace qv
