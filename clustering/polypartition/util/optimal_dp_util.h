#pragma once

#include <cstddef>
#include <limits>
#include <optional>

namespace qv::clustering::polypartition {

// One entry of the optimal triangulation's table, for the vertex pair (i, j).
struct DPState {
    bool visible = false;
    double weight = std::numeric_limits<double>::max();
    std::optional<size_t> best_vertex;
};

// A pending diagonal between two vertex indices.
struct Diagonal {
    size_t index1 = 0;
    size_t index2 = 0;
};

}  // namespace qv::clustering::polypartition
