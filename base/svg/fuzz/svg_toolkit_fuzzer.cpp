// Feeds arbitrary text through repair, inspection, edits, palette transforms and the
// path, transform and length readers.
// Only the toolkit's own errors may escape; everything else is a finding.
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/svg/postprocess_background.h"
#include "base/svg/svg_edit.h"
#include "base/svg/svg_path_geometry.h"
#include "base/svg/svg_repair.h"
#include "base/svg/xml_helpers.h"

namespace {

// Runs inspection, an edit set touching every edit kind, a palette transform and per-element
// bounding boxes over one text. Only SVGRepairError is swallowed, so any other exception escapes
// the fuzzer as a finding.
void exercise(const std::string& svg) {
    try {
        qv::SVGEdit::inspectSVG(svg);
        qv::SVGEdit::SVGEdits edits;
        edits.hiddenLayers = {"a", "background"};
        edits.colorOverrides = {{"#000", "#fff"}};
        edits.textOverrides = {{0, "x"}, {1, ""}};
        edits.fontOverrides = {{0, "Inter"}};
        edits.revertRetypeIndices = {1, 2};
        // The length parity picks the strip branch or the white-background branch, so inputs reach
        // both.
        edits.stripBackground = svg.size() % 2 == 0;
        edits.maxColors = 2;
        edits.useCSSVars = true;
        qv::SVGEdit::applySVGEdits(svg, edits);
        // This call requests only the currentColor monochrome, unlike the edit set above, which
        // asks for CSS variables and a colour limit.
        qv::SVGEdit::applyPaletteTransform(svg, std::nullopt, std::nullopt, true, false);
        qv::XMLDocument document = qv::XMLDocument::parse(svg);
        for (const qv::XMLElement& element : qv::XMLHelpers::allDescendants(document.root())) {
            qv::SVGPathGeometry::boundingBox(element, qv::SVGPathGeometry::parseTransform("rotate(30 5 5)"));
        }
    } catch (const qv::SVGRepairError&) {
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The raw bytes are copied as they are; embedded zeros and invalid UTF-8 stay in the text.
    std::string text(reinterpret_cast<const char*>(data), size);
    // The results of these repair and reader calls are discarded; only crashes and escaping
    // exceptions matter here.
    qv::SVGRepair::extractSVGRoot(text);
    qv::SVGRepair::stripControlMarkers(text);
    qv::SVGRepair::recoverTruncatedSVG(text);
    qv::SVGRepair::repairDuplicateAttributes(text);
    if (auto path = qv::SVGPathGeometry::parseSVGPathData(text)) {
        qv::SVGPathGeometry::svgPathData(*path);
        path->pathBoundingBox();
    }
    qv::SVGPathGeometry::parseTransform(text);
    qv::SVGPathGeometry::parseCSSLength(text, 0);
    qv::Postprocess::approxPathBBox(text);
    exercise(text);
    try {
        // The repaired document goes through the same paths as the raw text. repairSVG may itself
        // throw SVGRepairError, which is caught here.
        exercise(qv::SVGRepair::repairSVG(text).svg);
    } catch (const qv::SVGRepairError&) {
    }
    return 0;
}
