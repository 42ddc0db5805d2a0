#pragma once

#include <vector>

#include "clustering/polypartition/vertex.h"

namespace qv::clustering::polypartition::ear_clipping_util {

// Recomputes the angle, convexity and ear flag of vertices[index]; every other point of
// the list (active or not) must lie outside the ear.
void update_vertex(std::vector<PartitionVertex>& vertices, size_t index);

}  // namespace qv::clustering::polypartition::ear_clipping_util
