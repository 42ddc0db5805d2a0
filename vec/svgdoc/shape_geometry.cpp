/*
 * Turns one SVG shape element into a PathData in the element's own user units, or into nothing
 * when it has no drawable geometry. shapeGeometry picks the route by local name. Path data goes to
 * parsePathData, polyline and polygon lists go through NumberScanner, and rect, circle, ellipse
 * and line read their lengths through the builder's length() with a default for each attribute.
 * Rounded rectangle corners and ellipses are drawn as quarter arcs, each one cubic whose control
 * points sit kKappa times the radius from the arc's ends.
 */
#include <cmath>

#include "base/svg/number_scanner.h"
#include "vec/svgdoc/document_builder.h"
#include "vec/svgdoc/path_data_parser.h"

namespace qv::svgdoc {

namespace {

// Cubic approximation constant of a quarter ellipse.
constexpr double kKappa = 0.5522847498307936;

// Starts at the rightmost point and adds one cubic per quarter, through the points below, left of
// and above the centre, then closes. For rx = 10 the control points lie about 5.52 along each
// tangent.
void appendEllipse(PathData& path, double cx, double cy, double rx, double ry) {
    const double kx = rx * kKappa, ky = ry * kKappa;
    path.moveTo({cx + rx, cy});
    path.cubicTo({cx + rx, cy + ky}, {cx + kx, cy + ry}, {cx, cy + ry});
    path.cubicTo({cx - kx, cy + ry}, {cx - rx, cy + ky}, {cx - rx, cy});
    path.cubicTo({cx - rx, cy - ky}, {cx - kx, cy - ry}, {cx, cy - ry});
    path.cubicTo({cx + kx, cy - ry}, {cx + rx, cy - ky}, {cx + rx, cy});
    path.close();
}

std::optional<PathData> rectangle(const SourceElement& e, const DocumentBuilder& b) {
    const double x = b.length(e, "x", Axis::x, 0), y = b.length(e, "y", Axis::y, 0);
    const double w = b.length(e, "width", Axis::x, 0), h = b.length(e, "height", Axis::y, 0);
    // The negated tests reject zero, negative and NaN sizes alike.
    if (!(w > 0) || !(h > 0)) return std::nullopt;
    // A default of -1 marks a radius as absent, and a negative value given in the attribute counts
    // as absent too. One missing radius copies the other, so rx="5" alone gives 5 x 5 corners.
    double rx = b.length(e, "rx", Axis::x, -1), ry = b.length(e, "ry", Axis::y, -1);
    if (rx < 0 && ry < 0) rx = ry = 0;
    else if (rx < 0) rx = ry;
    else if (ry < 0) ry = rx;
    // Clamping to half a side stops opposite corners from overlapping. With w = 8 and rx = 10, rx
    // becomes 4 and the straight top edge has zero length.
    rx = std::min(rx, w / 2);
    ry = std::min(ry, h / 2);
    PathData path;
    // Any zero radius gives four sharp corners, traced from the top-left.
    if (rx <= 0 || ry <= 0) {
        path.moveTo({x, y});
        path.lineTo({x + w, y});
        path.lineTo({x + w, y + h});
        path.lineTo({x, y + h});
        path.close();
        return path;
    }
    const double kx = rx * kKappa, ky = ry * kKappa;
    // Starts just after the top-left corner, runs along each edge, and turns each corner with one
    // cubic.
    path.moveTo({x + rx, y});
    path.lineTo({x + w - rx, y});
    path.cubicTo({x + w - rx + kx, y}, {x + w, y + ry - ky}, {x + w, y + ry});
    path.lineTo({x + w, y + h - ry});
    path.cubicTo({x + w, y + h - ry + ky}, {x + w - rx + kx, y + h}, {x + w - rx, y + h});
    path.lineTo({x + rx, y + h});
    path.cubicTo({x + rx - kx, y + h}, {x, y + h - ry + ky}, {x, y + h - ry});
    path.lineTo({x, y + ry});
    path.cubicTo({x, y + ry - ky}, {x + rx - kx, y}, {x + rx, y});
    path.close();
    return path;
}

// Reads the list as x,y pairs and joins them with straight lines.
std::optional<PathData> points(const SourceElement& e, bool close) {
    const auto* text = e.attribute("points");
    if (!text) return std::nullopt;
    NumberScanner in(*text);
    PathData path;
    while (true) {
        auto x = in.number();
        // y is only scanned once x was read, so a missing number on either side ends the list.
        auto y = x ? in.number() : std::nullopt;
        if (!y) break;  // an odd coordinate and everything after a fault is dropped
        if (path.empty()) path.moveTo({*x, *y});
        else path.lineTo({*x, *y});
    }
    // The segment count is checked before the close, so closing never stands in for a missing
    // point.
    if (path.segments.size() < 2) return std::nullopt;
    if (close) path.close();
    return path;
}

}  // namespace

std::optional<PathData> shapeGeometry(const SourceElement& e, const DocumentBuilder& b) {
    const std::string& name = e.name;
    if (name == "path") {
        const auto* d = e.attribute("d");
        if (!d) return std::nullopt;
        auto path = parsePathData(*d);
        // Path data that yields fewer than two segments draws nothing.
        if (path.segments.size() < 2) return std::nullopt;
        return path;
    }
    if (name == "rect") return rectangle(e, b);
    if (name == "circle" || name == "ellipse") {
        const double cx = b.length(e, "cx", Axis::x, 0), cy = b.length(e, "cy", Axis::y, 0);
        double rx, ry;
        if (name == "circle") {
            // A circle's radius resolves against the diagonal axis rather than x or y.
            rx = ry = b.length(e, "r", Axis::diagonal, 0);
        } else {
            rx = b.length(e, "rx", Axis::x, -1);
            ry = b.length(e, "ry", Axis::y, -1);
            // An absent radius copies the other one. If both are absent, both stay -1 and are
            // rejected below.
            if (rx < 0) rx = ry;
            if (ry < 0) ry = rx;
        }
        if (!(rx > 0) || !(ry > 0)) return std::nullopt;
        PathData path;
        appendEllipse(path, cx, cy, rx, ry);
        return path;
    }
    if (name == "line") {
        PathData path;
        // A line always gives a path, even when its endpoints coincide; a missing coordinate is 0.
        path.moveTo({b.length(e, "x1", Axis::x, 0), b.length(e, "y1", Axis::y, 0)});
        path.lineTo({b.length(e, "x2", Axis::x, 0), b.length(e, "y2", Axis::y, 0)});
        return path;
    }
    if (name == "polyline") return points(e, false);
    if (name == "polygon") return points(e, true);
    return std::nullopt;
}

}  // namespace qv::svgdoc
