#include "engine/conversion/conversion_options.h"

#include "base/strings/strings.h"

namespace qv {
namespace {

// Screen printers separate in CMYK: their preset's EPS follows unless the job says otherwise.
constexpr std::string_view kScreenPrintPreset = "screenprint_dtf";

}  // namespace

std::string normalisedPresetID(const ConversionOptions& options) {
    return options.presetID ? strings::toLower(strings::trim(*options.presetID)) : std::string();
}

bool printsInCMYK(const ConversionOptions& options) {
    return options.epsCMYK.value_or(normalisedPresetID(options) == kScreenPrintPreset);
}

}  // namespace qv
