#pragma once

#include <vector>

#include "clustering/polypartition/polygon.h"

namespace qv::clustering::polypartition {

// Splices every hole into a visible outer polygon through a bridge from the hole's
// rightmost point.
PartitionResult<std::vector<Polygon>> remove_holes(const std::vector<Polygon>& polygons);

}  // namespace qv::clustering::polypartition
