// Reading documents, hidden elements and number text for every code writer.
#include "engine/export/code_export_p.h"

#include <charconv>
#include <cmath>

#include "base/svg/svg_edit.h"
#include "base/svg/svg_path_geometry.h"
#include "base/svg/svg_repair_error.h"
#include "base/strings/strings.h"
#include "engine/text/text_outliner.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::SVGCodeExporter::internal {

// Both sets are the shared path-geometry sets, so the code walkers skip and measure the same
// elements that the geometry code names.
const NameSet& skippedContainerNames() {
    return SVGPathGeometry::nonRenderedElementNames();
}

const NameSet& shapeElementNames() {
    return SVGPathGeometry::shapeElementNames();
}

XMLDocument parseSVGDocument(const std::string& svgText) {
    XMLDocument document;
    try {
        // The parser's exception is rethrown as a repair error carrying its description, so
        // callers catch a single error family.
        document = XMLDocument::parse(svgText);
    } catch (const XMLParseError& error) {
        throw SVGRepairError::xmlParseFailed(error.what());
    }
    // Text that parses but yields no root element is refused as well.
    if (!document.root())
        throw SVGRepairError::missingRoot();
    return document;
}

std::string outlineLiveTextIfAny(const std::string& svgText) {
    // A case-insensitive substring test, so "<textPath" or a "<text" inside a comment also
    // triggers outlining; without any match, the text returns without calling the outliner.
    if (strings::toLower(svgText).find("<text") == std::string::npos)
        return svgText;
    return TextOutliner::outlineAllText(svgText, true).svgText;
}

std::string normalizedViewBoxOrUnchanged(const std::string& svgText) {
    // The view-box normalisation comes first; the plain normalisation runs only if it throws, and
    // the input comes back unchanged only if both throw.
    try {
        return FerroxVecBridge::normalizeViewBoxSVG(svgText, false);
    } catch (const std::exception&) {
    }
    try {
        return FerroxVecBridge::normalizeSVG(svgText);
    } catch (const std::exception&) {
    }
    return svgText;
}

bool isElementHidden(const XMLElement& element) {
    // Retype backup groups count as hidden whatever their style says.
    if (SVGEdit::isRetypeBackupGroup(element))
        return true;
    const auto style = SVGPathGeometry::parseStyleAttribute(element.attribute("style"));
    const auto display = SVGPathGeometry::attributeOrStyle(element, "display", style);
    if (display && strings::toLower(*display) == "none")
        return true;
    const auto visibility = SVGPathGeometry::attributeOrStyle(element, "visibility", style);
    // Without a visibility value the element is visible; "visible" and unknown values also fall
    // through to false.
    if (!visibility)
        return false;
    const std::string lowered = strings::toLower(*visibility);
    return lowered == "hidden" || lowered == "collapse";
}

std::string formatScalar(double value, int decimals) {
    // Below this a value is noise of the arithmetic, never a coordinate anyone drew.
    constexpr double kZeroMagnitude = 0.000001;
    // NaN and infinities print as "0", so no "nan" or "inf" reaches generated code.
    if (!std::isfinite(value))
        return "0";
    if (std::abs(value) < kZeroMagnitude)
        value = 0;
    // Room for the 309 integer digits of the largest double, a sign, a point and the decimals.
    char buffer[352];
    const auto written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    // Example: 1.5 at 3 decimals prints "1.500" and trims to "1.5"; 2.0 prints "2.000" and ends as
    // "2".
    std::string text(buffer, written.ptr);
    // Trimming runs only when the text holds a point, so "100" printed with 0 decimals keeps its
    // zeros.
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.')
            text.pop_back();
    }
    // "-0" can still arise after the snap: -0.0004 at 3 decimals prints "-0.000", which trims to
    // "-0".
    if (text.empty() || text == "-0")
        return "0";
    return text;
}

}  // namespace qv::SVGCodeExporter::internal
