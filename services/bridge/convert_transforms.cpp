/*
 * Turns a finished conversion's SVG into what the request asked for by reading its keys, with
 * fallback names such as "palette" or "dxf_units" used when the first key is absent. The palette
 * transform always runs first and the preset second, so a preset sees the recoloured SVG. Presets
 * are matched by trimmed, lower-cased name against fixed names, then against the machine preset
 * registry, and anything else is refused.
 */
#include "services/bridge/convert_transforms.h"

#include "engine/conversion/machine_presets.h"
#include "services/bridge/http_message.h"
#include "services/bridge/request_options.h"
#include "engine/export/native_exporters.h"
#include "engine/export/svg_code_exporter.h"
#include "base/svg/svg_edit.h"
#include "base/strings/strings.h"

namespace qv::BridgeOptions {
namespace {

// The icon preset's grid and the margin kept inside it, in grid units.
constexpr double kIconGrid = 24;
constexpr double kIconPadding = 2;
// How far "clean" may move a path to drop nodes, in user units: invisible at print sizes.
constexpr double kCleanSimplifyTolerance = 0.35;

// The first value wins whenever it is set, even if the second is too: with both "target_palette"
// and "palette" present, "target_palette" is used.
template <typename Value>
std::optional<Value> firstOf(const std::optional<Value>& first, const std::optional<Value>& second) {
    return first ? first : second;
}

// When no palette, colour limit or monochrome is asked for, the SVG is returned as given, without
// calling the editor.
std::string paletteTransformed(const std::string& svg, const nlohmann::json& object, bool monochrome) {
    const auto palette =
        firstOf(readStringArray(object, "target_palette"), readStringArray(object, "palette"));
    const auto maxColors = readInt(object, "max_colors");
    if (!palette && !maxColors && !monochrome)
        return svg;
    return SVGEdit::applyPaletteTransform(svg, palette, maxColors, monochrome, /*useCSSVars=*/false);
}

// Only path closing, simplification and text outlining vary between callers; stripping, stroke
// expansion, welding and knockout stay off, and only the SVG text of the result is kept.
std::string cutPrepared(const std::string& svg, bool closeOpenPaths, double simplifyTolerance,
                        bool outlineText) {
    return NativeExporters::prepareCutReadySVG(svg, closeOpenPaths, simplifyTolerance,
                                               /*stripBackground=*/false,
                                               /*expandStrokes=*/false, /*weldSameColor=*/false,
                                               /*knockoutOverlaps=*/false, outlineText)
        .svgText;
}

}  // namespace

// With neither "physical_width" nor "dxf_physical_width", the width stays unset; "max_colors" and
// "strip_background" likewise stay unset when absent.
PresetSpec parsePresetSpec(const nlohmann::json& object, const std::string& presetID) {
    PresetSpec spec;
    spec.presetId = presetID;
    spec.physicalWidth =
        firstOf(readNumber(object, "physical_width"), readNumber(object, "dxf_physical_width"));
    // An id the registry does not know is the library's to refuse; it is sized in inches meanwhile.
    spec.units = firstOf(readString(object, "units"), readString(object, "dxf_units"))
                     .value_or(isMachinePresetID(presetID) ? presetDefaultUnits(presetID) : "in");
    spec.maxColors = readInt(object, "max_colors");
    spec.stripBackground = readBool(object, "strip_background");
    spec.includeUnderbase = readBool(object, "include_underbase").value_or(true);
    spec.chokePt = readNumber(object, "choke_pt").value_or(0.5);
    spec.trapPt = readNumber(object, "trap_pt").value_or(0);
    spec.includeRegistrationMarks = readBool(object, "include_registration_marks").value_or(true);
    spec.variant = readString(object, "variant").value_or("journal");
    return spec;
}

std::string applyBridgeConvertTransforms(const std::string& svg, const nlohmann::json& object,
                                         bool monochrome) {
    std::string transformed = paletteTransformed(svg, object, monochrome);
    const auto raw = firstOf(readString(object, "preset"), readString(object, "preset_id"));
    // A missing preset becomes an empty name, so the palette result is returned as it is.
    const std::string preset = raw ? strings::toLower(strings::trim(*raw)) : std::string();
    if (preset.empty() || preset == "default" || preset == "none")
        return transformed;
    if (preset == "icon-24" || preset == "icon_24")
        return SVGCodeExporter::normalizeIconSVG(transformed, kIconGrid, kIconPadding);
    if (preset == "cut-ready" || preset == "cut_ready")
        return cutPrepared(transformed, /*closeOpenPaths=*/true, /*simplifyTolerance=*/0,
                           /*outlineText=*/true);
    if (preset == "clean")
        return cutPrepared(transformed, /*closeOpenPaths=*/false, kCleanSimplifyTolerance,
                           /*outlineText=*/false);
    // The registry is asked with the lower-cased name, and only the bundle's preview SVG is
    // returned.
    if (isMachinePresetID(preset))
        return NativeExporters::applyPreset(transformed, parsePresetSpec(object, preset)).bundle.previewSvg;
    throw HTTPBridgeError(400, "Unsupported preset: " + preset);
}

}  // namespace qv::BridgeOptions
