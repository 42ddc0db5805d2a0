/*
 * Finds the box an SVG root's coordinates live in: an explicit viewBox, then its width and height
 * lengths, then the toolkit's own reading.
 */
#include "engine/export/effective_view_box.h"

#include "base/svg/svg_path_geometry.h"

namespace qv::SVGCodeExporter {

ViewBox effectiveViewBox(const XMLElement& element) {
    const auto numbers = SVGPathGeometry::parseNumberList(element.attribute("viewBox"));
    // A zero or negative size, as in "0 0 0 50", falls through to the width and height.
    if (numbers.size() >= 4 && numbers[2] > 0 && numbers[3] > 0) return {numbers[0], numbers[1], numbers[2], numbers[3]};
    const double width = SVGPathGeometry::parseCSSLength(element.attribute("width"), 0);
    const double height = SVGPathGeometry::parseCSSLength(element.attribute("height"), 0);
    if (width > 0 && height > 0) return {0, 0, width, height};
    return ColorUtils::parseViewBox(element);
}

}  // namespace qv::SVGCodeExporter
