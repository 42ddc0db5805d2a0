#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>

#include "clustering/image/format.h"
#include "clustering/point.h"

namespace qv::clustering {

// Walks the outline of the set pixels along the pixel lattice and yields its corners,
// starting and ending at `start` (the top-left corner of the first set pixel in
// row-major order). Shapes should be split into 4-connected parts before the walk.
class PathWalker {
  public:
    PathWalker(const BinaryImage& image, PointI32 start, bool clockwise);

    // The next corner, or nothing once the walk has returned to the start.
    std::optional<PointI32> next();

    // Number of set pixels among the four edge neighbours of (x, y) (outside counts clear).
    uint32_t count_neighbours_for(int32_t x, int32_t y) const;

    static std::pair<int32_t, int32_t> dir_vec(uint32_t dir);
    static PointI32 ahead_of(PointI32 p, uint32_t dir);
    // The two pixels the edge of an axis step separates, as offsets from the start corner.
    static std::array<int32_t, 4> side_vecs(uint32_t dir);

    // Lattice steps an outline of this image can take at most; a walk that exceeds it
    // is circling and stops.
    static uint64_t step_limit(const BinaryImage& image);

  private:
    const BinaryImage& image_;
    PointI32 start_;
    PointI32 current_;
    PointI32 previous_;
    PointI32 before_previous_;
    uint64_t steps_ = 0;
    uint64_t step_limit_;
    bool clockwise_;
    bool first_ = true;
};

}  // namespace qv::clustering
