// The facade's own rules: which exports outline live text first, what an outlining error means
// for each, the options cut-ready preparation always sends, and the two counts drawn from the
// audits. Everything else is forwarded unchanged.

#include <algorithm>
#include <cctype>

#include "engine/export/native_exporters.h"
#include "engine/export/svg_code_exporter.h"
#include "base/svg/svg_edit.h"
#include "base/strings/strings.h"
#include "engine/text/local_retype_engine.h"
#include "engine/text/text_outliner.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::NativeExporters {
namespace {

std::string trimmedLowercase(const std::string& text) {
    return strings::toLower(strings::trim(text));
}

// Outlines for cutting machines and separations: a cutter or screen cannot follow live text,
// and a patent drawing must not depend on the examiner's fonts.
bool presetNeedsOutlines(const PresetSpec& spec) {
    const std::string id = trimmedLowercase(spec.presetId);
    if (id == "cricut_vinyl" || id == "lightburn_laser" || id == "screenprint_dtf")
        return true;
    return id == "journal_patent" && trimmedLowercase(spec.variant) == "patent";
}

std::int64_t decreaseOrZero(std::int64_t before, std::int64_t after) {
    return std::max<std::int64_t>(0, before - after);
}

}  // namespace

bool containsLiveText(std::string_view svg) {
    constexpr std::string_view kTag = "<text";
    const auto found = std::search(svg.begin(), svg.end(), kTag.begin(), kTag.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == b;
    });
    return found != svg.end();
}

TextOutlineResult outlineText(const std::string& svg) {
    return TextOutliner::outlineAllText(svg, /*allowFerroxFallback=*/true);
}

CutReadyResult prepareCutReadySVG(const std::string& svg, bool closeOpenPaths, double simplifyTolerance,
                                  bool stripBackground, bool expandStrokes, bool weldSameColor,
                                  bool knockoutOverlaps, bool outlineTextFirst) {
    CutReadyResult result;
    result.before = FerroxVecBridge::analyzeFabrication(svg);

    const std::string source =
        outlineTextFirst && containsLiveText(svg) ? outlineText(svg).svgText : svg;

    FabricationOptions options;
    options.closeOpenPaths = closeOpenPaths;
    options.simplifyTolerance = simplifyTolerance;
    options.stripBackground = stripBackground;
    options.expandStrokes = expandStrokes;
    options.weldSameColor = weldSameColor;
    options.knockoutOverlaps = knockoutOverlaps;
    options.normalizeViewbox = true;  // cutters place the drawing from the origin
    options.outlineText = outlineTextFirst;
    result.svgText = FerroxVecBridge::prepareCutReady(source, options);

    result.after = FerroxVecBridge::analyzeFabrication(result.svgText);
    result.inspection = SVGEdit::inspectSVG(result.svgText);
    result.nodesRemoved = decreaseOrZero(result.before.totalNodes, result.after.totalNodes);
    result.pathsClosed = decreaseOrZero(result.before.openPaths, result.after.openPaths);
    return result;
}

std::vector<std::uint8_t> exportDXF(const std::string& svg, const DXFExportOptions& options) {
    std::string source = svg;
    if (containsLiveText(svg)) {
        // A drawing with its text left live beats no drawing: the DXF writer still draws the
        // rest, and the text it cannot read is the only loss.
        try {
            source = outlineText(svg).svgText;
        } catch (const std::exception&) {
        }
    }
    return FerroxVecBridge::exportDXF(source, options);
}

std::vector<std::uint8_t> exportEPS(const std::string& svg, const EPSExportOptions& options) {
    return FerroxVecBridge::exportEPS(svg, options);
}

PresetApplyResult applyPreset(const std::string& svg, const PresetSpec& spec) {
    if (presetNeedsOutlines(spec) && containsLiveText(svg))
        return FerroxVecBridge::applyPreset(outlineText(svg).svgText, spec);
    return FerroxVecBridge::applyPreset(svg, spec);
}

FabricationAudit analyzeFabrication(const std::string& svg) {
    return FerroxVecBridge::analyzeFabrication(svg);
}

std::vector<PresetInfo> listPresets() {
    return FerroxVecBridge::listPresets();
}

LocalRetypeResult retypeSVG(const std::string& svg, const RGBAImage& origRGBA) {
    return LocalRetypeEngine::retype(svg, origRGBA);
}

NativeExportCodeResponse exportCode(const std::string& svgText, const std::string& format, const std::string& name,
                                    const SVGCodeExportOptions& options) {
    return SVGCodeExporter::exportCode(svgText, format, name, options);
}

std::string toReactTSX(const std::string& svg, const std::string& componentName, const SVGCodeExportOptions& options) {
    return SVGCodeExporter::toReactTSX(svg, componentName, options);
}

std::string toVueSFC(const std::string& svg, const std::string& componentName, const SVGCodeExportOptions& options) {
    return SVGCodeExporter::toVueSFC(svg, componentName, options);
}

std::string toSwiftUICode(const std::string& svg, const std::string& structName, const SVGCodeExportOptions& options) {
    return SVGCodeExporter::toSwiftUICode(svg, structName, options);
}

std::string toSwiftUIShape(const std::string& svg, const std::string& structName, const SVGCodeExportOptions& options) {
    return SVGCodeExporter::toSwiftUIShape(svg, structName, options);
}

std::string minifySVG(const std::string& svg) {
    return SVGCodeExporter::minifySVG(svg);
}

}  // namespace qv::NativeExporters
