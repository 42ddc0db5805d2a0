/*
 * Converts one batch item's image path, file stem and ConversionOptions to a JSON body and back.
 * encode writes every plain option, attaches the image bytes as base64 when they can be read, and
 * writes optional and preset keys only when set. decode reads each key leniently, filling gaps
 * from ConversionOptions defaults or PresetSpec defaults. It throws InvalidBody only for an
 * unknown mode or format. Preset choke, trap and registration keys are omitted when they equal the
 * defaults, and decode restores those same defaults when they are absent.
 */
#include "engine/conversion/batch_item_body.h"

#include <exception>

#include <nlohmann/json.hpp>

#include "base/encoding/base64.h"
#include "base/files/file_name_component.h"
#include "base/files/text_file.h"
#include "base/json/lenient_members.h"
#include "base/strings/strings.h"
#include "engine/conversion/machine_presets.h"
#include "engine/vec_bridge/preset_records.h"

namespace qv::BatchItemBody {
namespace {

using namespace LenientJSON;
using Json = nlohmann::json;

// The base name of the answer's files when the body names none.
constexpr const char* kDefaultStem = "traced";

// Writes the formats' raw names in the given order, duplicates included.
Json formatNames(const std::vector<BatchOutputFormat>& formats) {
    Json names = Json::array();
    for (const BatchOutputFormat format : formats)
        names.push_back(std::string(BatchOutputFormats::rawValue(format)));
    return names;
}

// The preset's own keys; its physical size only for a machine preset with a width.
void encodePreset(Json& body, const ConversionOptions& options) {
    body["preset_id"] = *options.presetID;
    body["include_underbase"] = options.presetIncludeUnderbase;
    body["variant"] = options.presetVariant;
    const PresetSpec defaults;
    if (options.presetChokePt != defaults.chokePt)
        body["choke_pt"] = options.presetChokePt;
    if (options.presetTrapPt != defaults.trapPt)
        body["trap_pt"] = options.presetTrapPt;
    if (options.presetRegistrationMarks != defaults.includeRegistrationMarks)
        body["include_registration_marks"] = options.presetRegistrationMarks;
    // A preset-specific width is preferred over the DXF width, and preset units over DXF units.
    const auto width = options.presetPhysicalWidth ? options.presetPhysicalWidth : options.dxfOptions.physicalWidth;
    if (width && isMachinePresetID(normalisedPresetID(options))) {
        body["physical_width"] = *width;
        body["units"] = options.presetUnits.value_or(options.dxfOptions.units);
    }
}

// A missing mode falls back to the default mode name. The name is lower-cased first, so the error
// message shows the lower-cased text.
NativeTraceMode requiredMode(const Json& body) {
    const std::string mode = strings::toLower(readString(body, "mode").value_or(kDefaultModeName));
    const auto known = nativeTraceModeFromRaw(mode);
    if (!known)
        throw InvalidBody("Unsupported mode: " + mode);
    return *known;
}

std::vector<BatchOutputFormat> requestedFormats(const Json& body) {
    const auto names = readStringArray(body, "formats");
    // Only a missing "formats" key defaults to SVG; one unknown name anywhere in the array rejects
    // the whole body.
    if (!names)
        return {BatchOutputFormat::svg};
    std::vector<BatchOutputFormat> formats;
    for (const std::string& name : *names) {
        const auto format = BatchOutputFormats::parse(name);
        if (!format)
            throw InvalidBody("Unsupported format: " + name);
        formats.push_back(*format);
    }
    return formats;
}

// The stem names the answer's files: one file-name component, never a path.
std::string requestedStem(const Json& body) {
    // Trimmed before and after sanitising, so a stem that sanitises to blank uses the default
    // stem.
    const std::string stem(
        strings::trim(Files::safeFileNameComponent(strings::trim(readString(body, "stem").value_or("")))));
    return stem.empty() ? kDefaultStem : stem;
}

void decodePreset(const Json& body, ConversionOptions& options) {
    // "preset_id" wins over the shorter "preset" key when both are present.
    const auto given = readString(body, "preset_id") ? readString(body, "preset_id") : readString(body, "preset");
    if (!given)
        return;
    const std::string id = strings::toLower(strings::trim(*given));
    // A blank trimmed id is still stored, and encode then skips the preset keys because the id is
    // empty.
    options.presetID = id;
    const PresetSpec defaults;
    options.presetIncludeUnderbase = readBool(body, "include_underbase").value_or(defaults.includeUnderbase);
    options.presetVariant = readString(body, "variant").value_or(options.presetVariant);
    options.presetChokePt = readNumber(body, "choke_pt").value_or(defaults.chokePt);
    options.presetTrapPt = readNumber(body, "trap_pt").value_or(defaults.trapPt);
    options.presetRegistrationMarks =
        readBool(body, "include_registration_marks").value_or(defaults.includeRegistrationMarks);
    options.presetPhysicalWidth = readNumber(body, "physical_width");
    options.presetUnits = readString(body, "units");
    // DXF units size a preset only together with a width; without one it keeps its own units.
    const bool width = options.presetPhysicalWidth || options.dxfOptions.physicalWidth;
    // Default units are filled in only for a machine preset that has a width from either source,
    // and only when the body named neither units nor DXF units.
    if (!options.presetUnits && width && !readString(body, "dxf_units") && isMachinePresetID(id))
        options.presetUnits = presetDefaultUnits(id);
}

}  // namespace

Json encode(const std::filesystem::path& image, const std::string& stem, const ConversionOptions& options) {
    Json body{{"image_path", image.string()},
              {"stem", stem},
              {"mode", std::string(rawValue(options.mode))},
              {"color_snap", options.colorSnap},
              {"max_tokens", options.maxTokens},
              {"auto_fallback", options.autoFallback},
              {"monochrome_current_color", options.monochromeCurrentColor},
              {"retype", options.retype},
              {"outline_text", options.outlineText},
              {"cut_ready", options.cutReady},
              {"expand_strokes", options.expandStrokes},
              {"weld_same_color", options.weldSameColor},
              {"knockout_overlaps", options.knockoutOverlaps},
              {"dxf_units", options.dxfOptions.units},
              {"dxf_version", options.dxfOptions.version},
              {"dxf_use_splines", options.dxfOptions.useSplines},
              {"eps_cmyk", options.epsCMYK.value_or(false)},
              {"formats", formatNames(options.formats)}};
    try {
        const std::string bytes = Files::readTextFile(image);
        body["image_b64"] = Base64::encode({bytes.begin(), bytes.end()});
    } catch (const std::exception&) {
        // The bridge can still read the path.
    }
    // These keys are written only when set, so decode sees them as absent rather than as a default
    // value.
    if (options.simplifyTolerance)
        body["simplify_tolerance"] = *options.simplifyTolerance;
    if (options.stripBackground)
        body["strip_background"] = *options.stripBackground;
    if (options.minSSIM)
        body["min_ssim"] = *options.minSSIM;
    if (options.palette)
        body["palette"] = *options.palette;
    if (options.maxColors)
        body["max_colors"] = *options.maxColors;
    if (options.dxfOptions.physicalWidth)
        body["dxf_physical_width"] = *options.dxfOptions.physicalWidth;
    // Preset keys are written only for a non-empty preset id.
    if (options.presetID && !options.presetID->empty())
        encodePreset(body, options);
    return body;
}

Decoded decode(const Json& body) {
    Decoded decoded;
    ConversionOptions& options = decoded.options;
    options.mode = requiredMode(body);
    // Keys that are missing or unreadable keep the value of a default-constructed
    // ConversionOptions.
    options.colorSnap = readBool(body, "color_snap").value_or(options.colorSnap);
    options.stripBackground = readBool(body, "strip_background");
    options.maxTokens = readInt(body, "max_tokens").value_or(options.maxTokens);
    options.minSSIM = readNumber(body, "min_ssim");
    options.autoFallback = readBool(body, "auto_fallback").value_or(options.autoFallback);
    options.palette = readStringArray(body, "palette");
    options.maxColors = readInt(body, "max_colors");
    options.monochromeCurrentColor = readBool(body, "monochrome_current_color").value_or(false);
    // The version is the CAD writer's to check.
    options.dxfOptions = {readNumber(body, "dxf_physical_width"),
                          readString(body, "dxf_units").value_or(options.dxfOptions.units),
                          readString(body, "dxf_version").value_or(options.dxfOptions.version),
                          readBool(body, "dxf_use_splines").value_or(options.dxfOptions.useSplines)};
    // Must run after dxfOptions is filled, because decodePreset reads its physical width to decide
    // the preset's units.
    decodePreset(body, options);
    // The "cut-ready" preset turns on cut-ready output even when the flag is false or absent.
    options.cutReady = readBool(body, "cut_ready").value_or(false) || options.presetID == "cut-ready";
    options.expandStrokes = readBool(body, "expand_strokes").value_or(false);
    options.weldSameColor = readBool(body, "weld_same_color").value_or(false);
    options.knockoutOverlaps = readBool(body, "knockout_overlaps").value_or(false);
    // Unlike the other optional numbers, this is always set on decode, with 0 when the key is
    // missing.
    options.simplifyTolerance = readNumber(body, "simplify_tolerance").value_or(0);
    options.epsCMYK = readBool(body, "eps_cmyk");
    // Parsed after the options, so an unknown format throws only once mode has been accepted.
    options.formats = requestedFormats(body);
    decoded.stem = requestedStem(body);
    options.retype = readBool(body, "retype").value_or(false);
    options.outlineText = readBool(body, "outline_text").value_or(false);
    return decoded;
}

}  // namespace qv::BatchItemBody
