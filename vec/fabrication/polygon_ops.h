#pragma once
// Polygon booleans on contour lists (integer-mapped per operation), areas and offsets.

#include <vector>

#include "vec/fabrication/curve_geometry.h"

namespace qv::fabrication {

// First contour the outer boundary, the others holes in it.
struct PolygonShape {
    std::vector<Contour> contours;
};
using PolygonSet = std::vector<PolygonShape>;

enum class BooleanOp { simplify, unite, intersect, subtract };

// Subject and clip each read with `rule`; the clip is ignored by simplify.
PolygonSet polygon_boolean(BooleanOp op, const ContourList& subject, const ContourList& clip, FillRule rule);

// The region the groups cover together. Few contours unite at once, exactly as one union of them
// all under `leaf_rule`; many unite by regions, the groups split in halves by position until a
// part is small, the parts' outlines then united pairwise, so that no union sweeps across
// thousands of contours at once. Under the even-odd rule a spot under two groups counts as
// uncovered in a small part; groups whose outer contours and holes turn oppositely (a boolean's
// output) united under the nonzero rule cover every spot any of them covers.
PolygonSet polygon_unite_groups(const std::vector<ContourList>& groups, FillRule leaf_rule = FillRule::evenodd);

ContourList geometry_flatten_contours(const PolygonSet& set);
ContourList geometry_resolve_fill_rule(const ContourList& contours, FillRule rule);
double geometry_polygon_area(const PolygonSet& set);
double geometry_contours_area(const ContourList& contours);
double geometry_intersection_area(const ContourList& subject, bool subject_nonzero, const ContourList& clip);

// Grows (positive) or shrinks (negative) the set by `distance` with round joins.
PolygonSet polygon_offset(const PolygonSet& set, double distance);

}  // namespace qv::fabrication
