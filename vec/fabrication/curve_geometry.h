#pragma once
// Curve geometry of the shape model: adaptive flattening, tight bounds and the
// arc-length parameterised polyline the curve fitter samples.

#include <optional>
#include <vector>

#include "vec/fabrication/shape_model.h"

namespace qv::fabrication {

using Contour = std::vector<Point>;
using ContourList = std::vector<Contour>;

struct Box {
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// The path with every curve replaced by lines that stay within `tolerance` of it.
FabPath flatten_curves(const FabPath& path, double tolerance);

// Exact box of the path, curve extrema included; nothing for a path without points.
std::optional<Box> path_bounds(const FabPath& path);

// Closed contours of a path, open subpaths closed implicitly, degenerate ones dropped.
ContourList geometry_flatten_path(const FabPath& path, double tolerance);

double contour_area(const Contour& contour);  // absolute, 0 below three points

struct ArcParam {
    std::vector<Point> points;
    std::vector<double> lengths;   // cumulative, first 0
    std::vector<Point> tangents;   // unit
    double total = 0;
};

std::optional<ArcParam> polyline_arc_param(const std::vector<Point>& points);
struct Sample {
    Point position;
    Point derivative;
};
Sample polyline_sample(const ArcParam& param, double t);
Sample polyline_sample_pt_tangent(const ArcParam& param, double t);  // derivative normalised

}  // namespace qv::fabrication
