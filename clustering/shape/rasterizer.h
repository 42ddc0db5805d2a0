#pragma once

#include <optional>
#include <vector>

#include "clustering/image/format.h"
#include "clustering/point.h"

namespace qv::clustering {

// Yields the pixels of a triangle row by row from the top, each row from its leftmost
// to its rightmost edge pixel, every pixel once.
class TriangleRasterizer {
  public:
    explicit TriangleRasterizer(std::vector<PointI32> edge_pixels);
    std::optional<PointI32> next();

  private:
    std::vector<PointI32> edges_;  // sorted by row, then column
    size_t index_ = 0;
    int32_t row_ = 0;
    int32_t next_x_ = 0;
    int32_t end_x_ = 0;
    bool filling_ = false;
};

// The edge pixels of the three sides (Bresenham lines, end points included).
TriangleRasterizer walk_triangle(PointI32 a, PointI32 b, PointI32 c);
// Sets the triangle's pixels that lie inside the image.
void rasterize_triangle(PointI32 a, PointI32 b, PointI32 c, BinaryImage& image);

}  // namespace qv::clustering
