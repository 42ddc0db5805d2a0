/*
 * Wraps the two parsers so their own exceptions reach callers as a FabricationError, the raw XML
 * message unchanged and the tree error prefixed. It also derives a canvas size with each side at
 * least 1.
 */
#include "vec/fabrication/fabrication_document.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace qv::fabrication {
namespace {

// The NaN test is needed because std::max(NaN, 1.0) returns NaN.
double at_least_one(double side) {
    return std::isnan(side) ? 1.0 : std::max(side, 1.0);
}

}  // namespace

ParsedXml read_xml_or_fail(std::string_view svg_text) {
    try {
        return normalize_parse_xml(svg_text);
    } catch (const XmlFactsError& error) {
        throw FabricationError(error.what());
    }
}

ReadDocument read_tree_or_fail(std::string_view svg_text, bool include_text) {
    try {
        return read_svg_document(svg_text, include_text);
    } catch (const svgdoc::ParseError& error) {
        throw FabricationError(std::string("SVG parse failed: ") + error.what());
    }
}

CanvasSize canvas_size(const svgdoc::Document& tree) {
    return {at_least_one(tree.width), at_least_one(tree.height)};
}

}  // namespace qv::fabrication
