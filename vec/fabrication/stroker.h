#pragma once
// Outline of a stroke: the area the stroke paints, as closed contours (nonzero and
// even-odd read alike), with joins, caps, miter limit and dashes.

#include "vec/fabrication/shape_model.h"

namespace qv::fabrication {

struct StrokeStyle {
    double width = 1;
    LineJoin join = LineJoin::miter;
    double miter_limit = 4;
    LineCap start_cap = LineCap::butt;
    LineCap end_cap = LineCap::butt;
    std::vector<double> dash_pattern;
    double dash_offset = 0;
};

// Closed line subpaths covering the stroked area within `tolerance`; may be empty.
FabPath stroke_outline(const FabPath& path, const StrokeStyle& style, double tolerance);

}  // namespace qv::fabrication
