#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "clustering/image/format.h"
#include "clustering/point.h"

namespace qv::clustering {

// The shape halfway between two shapes: the intersection grown towards the union for
// half the rounds that filling the union takes.
struct AverageShape {
    BinaryImage intersection;
    BinaryImage union_;
    BinaryImage current;
    std::vector<PointI32> frontier;
    uint32_t ticks = 0;
    uint32_t target_ticks = 0;  // 0: no target

    // Whether the intersection and the union have as many clusters.
    bool init(BinaryImage a, BinaryImage b);
    void reset();
    // One growth round; true when finished.
    bool tick();
    BinaryImage result();
    bool init_circle_square();

    static std::optional<BinaryImage> average_shape_between(BinaryImage a, BinaryImage b);
};

}  // namespace qv::clustering
