/*
 * Converts SVG path data text into the tree's PathData by running the shared path reader and
 * replaying each element it yields as the matching PathData call, in order.
 */
#include "vec/svgdoc/path_data_parser.h"

#include "base/svg/svg_path_geometry.h"

namespace qv::svgdoc {

PathData parsePathData(std::string_view d) {
    PathData path;
    const auto parsed = SVGPathGeometry::parseSVGPathData(d);
    // Text the reader rejects outright gives an empty path rather than an error.
    if (!parsed) return path;
    for (const SVGPath::Element& element : parsed->elements()) {
        const auto& p = element.points;
        switch (element.kind) {
            case SVGPath::Kind::MoveTo: path.moveTo(p[0]); break;
            case SVGPath::Kind::LineTo: path.lineTo(p[0]); break;
            case SVGPath::Kind::QuadCurveTo: path.quadTo(p[0], p[1]); break;
            case SVGPath::Kind::CurveTo: path.cubicTo(p[0], p[1], p[2]); break;
            case SVGPath::Kind::CloseSubpath: path.close(); break;
        }
    }
    return path;
}

}  // namespace qv::svgdoc
