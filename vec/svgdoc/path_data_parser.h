#pragma once

#include <string_view>

#include "vec/svgdoc/geometry.h"

namespace qv::svgdoc {

// Path data as the document tree holds it: read by the one path data reader
// (SVGPathGeometry::parseSVGPathData, which says how faults end a path), with quadratics
// raised to the cubics they equal. Empty when nothing was drawn.
PathData parsePathData(std::string_view d);

}  // namespace qv::svgdoc
