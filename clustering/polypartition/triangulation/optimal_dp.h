#pragma once

#include <vector>

#include "clustering/polypartition/polygon.h"

namespace qv::clustering::polypartition {

// The triangulation of minimal total diagonal length (dynamic programme over vertex pairs).
PartitionResult<std::vector<Polygon>> triangulate_opt(const Polygon& polygon);
PartitionResult<std::vector<Polygon>> triangulate_opt_vec(const std::vector<Polygon>& polygons);

}  // namespace qv::clustering::polypartition
