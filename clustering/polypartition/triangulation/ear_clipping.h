#pragma once

#include <vector>

#include "clustering/polypartition/polygon.h"

namespace qv::clustering::polypartition {

// Ear clipping: always cuts the sharpest ear first.
PartitionResult<std::vector<Polygon>> triangulate_ec(const Polygon& polygon);
PartitionResult<std::vector<Polygon>> triangulate_ec_vec(const std::vector<Polygon>& polygons);

}  // namespace qv::clustering::polypartition
