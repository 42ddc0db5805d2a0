#pragma once
// Bezier path simplification: each subpath rebuilt from as few segments as keep it within a
// given distance of the input, corners kept where they are.

#include "vec/fabrication/shape_model.h"

namespace qv::fabrication {

// Joins of curves whose tangents turn by more than this many radians are corners and stay
// exact; smaller turns are the rounding of written control points, and the refit smooths them.
inline constexpr double kSimplifyCornerAngle = 0.05;

// The path simplified so that it stays within `accuracy` document units of the input: runs of
// lines thinned to the vertices that matter, runs with curves refitted with cubics. A run is
// kept as it was when refitting would not make it shorter. The path comes back unchanged when
// `accuracy` is not a positive finite number.
FabPath geometry_simplify_path(const FabPath& path, double accuracy);

}  // namespace qv::fabrication
