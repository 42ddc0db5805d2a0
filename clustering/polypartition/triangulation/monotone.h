#pragma once

#include <vector>

#include "clustering/polypartition/polygon.h"

namespace qv::clustering::polypartition {

// Cuts outer polygons (orientation +1) with their holes (orientation -1) into pieces
// monotone in y, by a top-to-bottom sweep that adds diagonals at split and merge vertices.
PartitionResult<std::vector<Polygon>> monotone_partition(const std::vector<Polygon>& polygons);
// Triangulates one y-monotone polygon.
PartitionResult<std::vector<Polygon>> triangulate_mono(const Polygon& polygon);
PartitionResult<std::vector<Polygon>> triangulate_mono_vec(const std::vector<Polygon>& polygons);

}  // namespace qv::clustering::polypartition
