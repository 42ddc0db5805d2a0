#pragma once
// Shape-list operations on the polygon machinery: polygon sets back to smooth paths,
// same-colour welding, knockout of covered parts and clipping by a region.

#include "vec/fabrication/polygon_ops.h"
#include "vec/fabrication/shape_model.h"

namespace qv::fabrication {

// Every contour as a closed subpath: corners kept, smooth runs fitted with cubics.
FabPath geometry_offset_shapes(const PolygonSet& set);

ShapeList geometry_weld_same_color(ShapeList shapes);
ShapeList geometry_knockout_overlaps(ShapeList shapes);

enum class OverlayRule { intersection, difference };
ShapeList geometry_region_transform(const ShapeList& shapes, const ContourList& clip, OverlayRule rule);

}  // namespace qv::fabrication
