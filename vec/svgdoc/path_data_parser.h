#pragma once

#include <string_view>

#include "vec/svgdoc/geometry.h"

namespace qv::svgdoc {

// Parses SVG path data into absolute lines and cubics (quadratics and elliptical arcs are
// converted). As SVG asks, a fault ends the path: everything before it is kept.
PathData parsePathData(std::string_view d);

// Appends the elliptical arc from the path's current point to `end` as cubic curves.
void appendArc(PathData& path, double rx, double ry, double xAxisRotationDegrees, bool largeArc, bool sweep,
               Point end);

}  // namespace qv::svgdoc
