#pragma once

#include "clustering/path/paths.h"

namespace qv::clustering::PathSimplify {

// Drops the inner corners of unit-step staircases; keeps every point that is not
// next to a unit step. `clockwise` must match the path's orientation.
PathI32 remove_staircase(const PathI32& path, bool clockwise);

// Greedy chord extension: drops points whose penalty against the chord between the
// remaining neighbours is below 1. Callers pass at least three points.
PathI32 limit_penalties(const PathI32& path);

// Penalty of p against the chord a-b: |ab| * h^2 / 4 for the distance h of p from ab.
double evaluate_penalty(PointI32 a, PointI32 b, PointI32 p);

}  // namespace qv::clustering::PathSimplify
