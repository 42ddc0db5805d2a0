/*
 * Builds ConversionOptions from a command's shared flags. The values that can be refused are
 * parsed first, in a fixed order, and the first refusal escapes as CLIFailure::usage. The
 * remaining flags are copied across as they are, except for the DXF choices, which come from the
 * width parse.
 */
#include "cli/checked_conversion_options.h"

#include <exception>

#include "cli/cli_failure.h"
#include "cli/option_parsing.h"
#include "services/batch/batch_format_list.h"

namespace qv::CLIActions {

ConversionOptions checkedConversionOptions(const ConversionFlags& flags, std::optional<std::string_view> formats) {
    ConversionOptions options;
    options.mode = parseTraceMode(flags.mode);
    options.precision = parsePrecision(flags.precision);
    // When no format list is given, options.formats keeps its default. A parse failure from the
    // list is rethrown as a usage failure with the same text.
    if (formats) {
        try {
            options.formats = BatchOutputFormats::parseList(*formats);
        } catch (const std::exception& error) {
            throw CLIFailure::usage(error.what());
        }
    }
    // The width is parsed before the similarity gate so that the two refusals keep their order.
    // Its result is used only further down, in dxfOptions.
    const PhysicalWidthAndUnits width = parsePhysicalWidthAndUnits(flags.widthMm, flags.widthIn, flags.dxfVersion);
    options.minSSIM = parseMinSSIM(flags.minSsim);

    options.colorSnap = !flags.noColorSnap;
    // This becomes either true or empty, never false, so leaving the flag off lets the engine
    // decide.
    options.stripBackground = flags.stripBackground ? std::optional<bool>(true) : std::nullopt;
    options.maxTokens = flags.maxTokens;
    options.autoFallback = flags.autoFallback;
    options.palette = parsePalette(flags.palette);
    options.maxColors = flags.maxColors;
    options.monochromeCurrentColor = flags.currentColor;
    options.retype = flags.retype;
    options.outlineText = flags.outlineText;
    options.presetID = parsePresetID(flags.preset);
    options.presetIncludeUnderbase = flags.includeUnderbase();
    options.presetVariant = flags.variant;
    options.cutReady = flags.cutReady;
    options.expandStrokes = flags.expandStrokes;
    options.weldSameColor = flags.weld;
    options.knockoutOverlaps = flags.knockout;
    // Splines are used only when the DXF version string is exactly "R2000"; any other spelling
    // turns them off.
    options.dxfOptions = {width.physicalWidth, width.units, width.dxfVersion,
                          /*useSplines=*/width.dxfVersion == "R2000"};
    options.epsCMYK = flags.cmyk ? std::optional<bool>(true) : std::nullopt;
    return options;
}

}  // namespace qv::CLIActions
