/*
 * Turns raw command-line texts and numbers into checked values. Each function either returns the
 * value, normalized or as typed, or throws a usage failure that quotes what was typed. The
 * functions share no state and can run in any order. Matching allows extra space and any letter
 * case, but a value outside the accepted set is refused rather than quietly dropped.
 */
#include "cli/option_parsing.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "base/svg/color_utils.h"
#include "cli/cli_failure.h"
#include "engine/conversion/machine_presets.h"
#include "model/config/model_precision.h"
#include "base/strings/strings.h"

namespace qv::CLIActions {
namespace {

// NaN and the infinities fail isfinite, and zero or a negative number fails the second test, so
// "nan" typed for a width is refused.
bool isPositiveFinite(double value) {
    return std::isfinite(value) && value > 0;
}

}  // namespace

std::string parsePrecision(std::string_view raw) {
    if (const auto precision = model::precisionFromUserText(raw))
        return model::rawValue(*precision);
    throw CLIFailure::usage("Invalid --precision '" + std::string(raw) + "' (expected q8|bf16).");
}

// Space and letter case are folded before the lookup, so " Fast " picks the fast mode; the error
// message still quotes the text as typed.
NativeTraceMode parseTraceMode(std::string_view raw) {
    if (const auto mode = nativeTraceModeFromRaw(strings::toLower(strings::trimAsciiSpace(raw))))
        return *mode;
    throw CLIFailure::usage("Invalid --mode '" + std::string(raw) +
                            "' (expected auto|accurate|fast|facetor).");
}

PhysicalWidthAndUnits parsePhysicalWidthAndUnits(std::optional<double> widthMm, std::optional<double> widthIn,
                                                 std::string_view dxfVersionRaw) {
    // With both widths given, each is range-checked first, so a bad value is reported before the
    // conflict. For example, --width-mm 0 --width-in 2 reports the width-mm error.
    if (widthMm) {
        if (!isPositiveFinite(*widthMm))
            throw CLIFailure::usage("Invalid --width-mm positive number");
        if (widthIn) {
            if (!isPositiveFinite(*widthIn))
                throw CLIFailure::usage("Invalid --width-in positive number");
            throw CLIFailure::usage("Specify either --width-mm or --width-in, not both");
        }
    } else if (widthIn && !isPositiveFinite(*widthIn)) {
        throw CLIFailure::usage("Invalid --width-in positive number");
    }
    // Trimmed and upper-cased, so " r12 " is accepted as "R12".
    const std::string version = strings::toUpper(strings::trimAsciiSpace(dxfVersionRaw));
    if (version != "R12" && version != "R2000") {
        throw CLIFailure::usage("Invalid --dxf-version '" + std::string(dxfVersionRaw) +
                                "' (expected r12|r2000).");
    }
    // At most one width can be present here. The units follow whichever was given, and are "mm"
    // when neither was; for example, --width-in 3 gives {3, "in", version}.
    return {widthMm ? widthMm : widthIn, widthIn ? "in" : "mm", version};
}

std::optional<double> parseMinSSIM(std::optional<double> minSsim) {
    // The negated range test also catches NaN, since every comparison with NaN is false.
    if (minSsim && !(std::isfinite(*minSsim) && *minSsim >= 0 && *minSsim <= 1)) {
        char typed[64];
        // %g prints the number as it was parsed, for example 1.5 or inf, because the raw text is
        // no longer available here.
        std::snprintf(typed, sizeof typed, "%g", *minSsim);
        throw CLIFailure::usage(std::string("Invalid --min-ssim '") + typed + "' (expected a number from 0 to 1).");
    }
    return minSsim;
}

std::optional<std::vector<std::string>> parsePalette(const std::optional<std::string>& raw) {
    if (!raw)
        return std::nullopt;
    std::vector<std::string> items;
    // The commas of a colour function ("rgb(255,0,0)") belong to that colour.
    for (const std::string_view piece : strings::splitTopLevel(*raw, ',')) {
        const std::string_view item = strings::trimAsciiSpace(piece);
        // Empty pieces, as in "red,,blue" or after a trailing comma, are skipped rather than
        // refused.
        if (item.empty())
            continue;
        const auto color = ColorUtils::parseSolidColor(item);
        if (!color)
            throw CLIFailure::usage("Invalid --palette colour '" + std::string(item) +
                                    "' (expected comma-separated CSS colours such as #ff0000, #f00, red or "
                                    "rgb(255,0,0)).");
        // Each colour is stored in hex form, so "red" and "#f00" produce the same entry.
        items.push_back(ColorUtils::rgbToHex(*color));
    }
    // A list of nothing but commas and spaces counts as no palette at all.
    if (items.empty())
        return std::nullopt;
    return items;
}

std::optional<std::string> parsePresetID(const std::optional<std::string>& raw) {
    if (!raw)
        return std::nullopt;
    std::vector<std::string> accepted = machinePresetIDs();
    accepted.emplace_back("cut-ready");
    // The normalized copy is used only for matching.
    const std::string id = strings::toLower(strings::trim(*raw));
    std::string list;
    for (const std::string& candidate : accepted) {
        // A match returns the raw text untouched, with its spaces and case, so later code sees the
        // value exactly as it was typed.
        if (candidate == id)
            return raw;
        // The list for the error message is built during the search; a match returns before it is
        // complete, which does not matter because the list is shown only on failure.
        list += (list.empty() ? "" : "|") + candidate;
    }
    throw CLIFailure::usage("Invalid --preset '" + *raw + "' (expected " + list + ").");
}

}  // namespace qv::CLIActions
