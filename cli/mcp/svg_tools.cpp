/*
 * The SVG tools. Handlers that take svg_or_path turn it into SVG text through resolveSVGOrPath,
 * run one engine call on it (inspection, fabrication audit or code export) and wrap the outcome as
 * a tool result. list_presets only gathers catalogues, and output files go through
 * writeOutputFile.
 */
#include "cli/mcp/svg_tools.h"

#include <filesystem>
#include <system_error>

#include <nlohmann/json.hpp>

#include "cli/mcp/tool_results.h"
#include "engine/export/batch_output_format.h"
#include "services/batch/batch_runner_error.h"
#include "engine/export/native_exporters.h"
#include "base/files/atomic_file.h"
#include "base/files/text_file.h"
#include "base/fonts/utf8_decoder.h"
#include "base/json/pretty_json.h"
#include "base/svg/svg_edit.h"
#include "base/strings/strings.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::MCPTools {
namespace {
namespace fs = std::filesystem;

bool looksLikeMarkup(std::string_view text) {
    // Either test suffices. Text holding "<svg" anywhere, such as after a prologue, counts as
    // markup, and lower-casing lets "<SVG" match.
    return text.starts_with('<') || strings::toLower(text).find("<svg") != std::string::npos;
}

std::string readSVGFile(const fs::path& path) {
    std::error_code error;
    // The error_code overload keeps status from throwing; a path that cannot be looked up reads as
    // not existing.
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status))
        throw BatchRunnerError::invalidOption("SVG file not found: " + path.string());
    if (!fs::is_regular_file(status))
        throw std::runtime_error("SVG path is not a regular file: " + path.string());
    if (fs::file_size(path, error) > kMaxSVGFileBytes) {
        // The limit is reported in MiB, so 64 << 20 bytes shows as 64.
        throw std::runtime_error("SVG file is larger than " + std::to_string(kMaxSVGFileBytes >> 20) +
                                 " MiB: " + path.string());
    }
    std::string text = Files::readTextFile(path);
    // A file is accepted only when replacing its invalid UTF-8 would change nothing.
    if (fonts::toValidUtf8(text) != text)
        throw std::runtime_error("SVG file is not valid UTF-8 text: " + path.string());
    return text;
}

std::string count(std::int64_t value) {
    return std::to_string(value);
}

}  // namespace

std::string resolveSVGOrPath(const std::optional<std::string>& value) {
    const auto missing = [] { return BatchRunnerError::invalidOption("Missing required 'svg_or_path' argument."); };
    if (!value)
        throw missing();
    const std::string_view trimmed = strings::trim(*value);
    if (trimmed.empty())
        throw missing();
    // Markup is returned trimmed; anything else is taken as a path, with expandedPath applied
    // first.
    if (looksLikeMarkup(trimmed))
        return std::string(trimmed);
    return readSVGFile(expandedPath(std::string(trimmed)));
}

std::vector<std::string> recommendedFixes(const FabricationAudit& audit, const std::optional<std::string>& presetID) {
    std::vector<std::string> fixes;
    // Each audit finding adds one fix in this fixed order, and the preset line comes last. The
    // all-clear message appears only when no line at all was added, so a given preset suppresses
    // it.
    if (audit.liveTextCount >= 1) {
        fixes.push_back("Convert " + count(audit.liveTextCount) +
                        " live <text> node(s) to outlines via TextOutliner (outline-text) or prepareCutReadySVG.");
    }
    if (audit.openPaths > 0)
        fixes.push_back("Close " + count(audit.openPaths) + " open subpath(s) via prepareCutReadySVG(closeOpenPaths: true).");
    if (audit.unexpandedStrokes > 0) {
        fixes.push_back("Expand " + count(audit.unexpandedStrokes) +
                        " stroke(s) into filled contours via prepareCutReadySVG(expandStrokes: true).");
    }
    if (audit.overlappingSameColorPairs > 0) {
        fixes.push_back("Weld " + count(audit.overlappingSameColorPairs) +
                        " same-color overlap(s) via prepareCutReadySVG(weldSameColor: true).");
    }
    if (audit.nonzeroViewboxOrigin)
        fixes.push_back("Normalize viewBox origin to 0 0 via normalizeViewBoxSVG or prepareCutReadySVG.");
    if (audit.useElementCount > 0)
        fixes.push_back("Flatten <use> references via normalizeSVG.");
    if (audit.embeddedRasterCount > 0)
        fixes.push_back("Replace embedded <image> element(s) with pure vector geometry before cutting.");
    if (presetID) {
        fixes.push_back("Apply vertical preset '" + *presetID +
                        "' to enforce target units, color/stroke rules, and machine deliverables.");
    }
    if (fixes.empty())
        fixes.push_back("SVG passed fabrication preflight with no required structural fixes.");
    return fixes;
}

ToolCallResult handleInspectSVG(const Arguments& args) {
    const std::string svg = resolveSVGOrPath(argString(args, "svg_or_path"));
    return {PrettyJSON::write(nlohmann::json(SVGEdit::inspectSVG(svg)), kToolJSONLayout), false};
}

ToolCallResult handlePreflightFabrication(const Arguments& args) {
    const std::string svg = resolveSVGOrPath(argString(args, "svg_or_path"));
    const FabricationAudit audit = FerroxVecBridge::analyzeFabrication(svg);
    std::optional<std::string> presetID;
    // A preset whose normalized id is empty is ignored, so the result then has neither a preset
    // field nor a preset fix.
    if (const auto preset = argString(args, "preset"); preset && !normalizedID(*preset).empty())
        presetID = normalizedID(*preset);

    nlohmann::json dictionary{{"audit", encodeToJSONObject(audit)},
                              {"recommended_fixes", recommendedFixes(audit, presetID)}};
    if (presetID)
        dictionary["preset"] = *presetID;
    return jsonResult(dictionary);
}

ToolCallResult handleExportCodeComponent(const Arguments& args) {
    const std::string svg = resolveSVGOrPath(argString(args, "svg_or_path"));
    const std::optional<std::string> format = argString(args, "format");
    // A missing or empty format comes back as an error result, not an exception.
    if (!format || format->empty())
        return errorResult("Missing required argument 'format'.");
    const std::string name = argString(args, "component_name").value_or("TracedGraphic");
    // Icon padding is fixed at 2.0, the three flags default to false, and icon_grid passes on as
    // argDouble reads it.
    const SVGCodeExportOptions options{argDouble(args, "icon_grid"), /*iconPadding=*/2.0,
                                       argBool(args, "current_color", false), argBool(args, "forward_ref", false),
                                       argBool(args, "em_sizing", false)};
    const NativeExportCodeResponse exported = NativeExporters::exportCode(svg, *format, name, options);

    // byte_size counts the bytes of the generated code, whether the code is returned inline or
    // written to a file.
    nlohmann::json dictionary{{"format", *format},
                              {"filename", exported.filename},
                              {"byte_size", exported.code.size()}};
    // With a non-empty output_path, the code goes to that file and only its absolute path is
    // returned; otherwise the code itself is in the answer.
    if (const auto outputPath = argString(args, "output_path"); outputPath && !outputPath->empty())
        dictionary["output_path"] = writeOutputFile(*outputPath, exported.code);
    else
        dictionary["code"] = exported.code;
    return jsonResult(dictionary);
}

ToolCallResult handleListPresets() {
    std::vector<std::string> fabricationFormats;
    // Every batch output format is listed by its raw value, in the order kAllBatchOutputFormats
    // holds them.
    for (const BatchOutputFormat format : kAllBatchOutputFormats)
        fabricationFormats.emplace_back(BatchOutputFormats::rawValue(format));
    return jsonResult({{"presets", encodeToJSONObject(FerroxVecBridge::listPresets())},
                       {"code_formats", {"react_tsx", "vue_sfc", "swiftui_shape", "swiftui_view", "svg_minified"}},
                       {"fabrication_formats", fabricationFormats}});
}

std::string writeOutputFile(const std::string& outputPath, const std::string& text) {
    // The path is made absolute after expansion, so the returned string names the file whatever
    // the working directory is later.
    const fs::path path = fs::absolute(expandedPath(outputPath));
    Files::writeFileAtomically(path, text);
    return path.string();
}

}  // namespace qv::MCPTools
