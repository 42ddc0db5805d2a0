/*
 * Fills triangles by collecting the Bresenham pixels of their three sides, sorting them by row and
 * then column, and emitting for each row the span from its first to its last edge pixel.
 * walk_triangle builds the sorted list, TriangleRasterizer::next walks it one pixel per call, and
 * rasterize_triangle drains it into an image, dropping pixels outside it.
 */
#include "clustering/shape/rasterizer.h"

#include <algorithm>
#include <cstdlib>

namespace qv::clustering {

namespace {

// The error term accumulates the minor delta and steps the minor axis whenever twice the error
// reaches the major delta; ties in slope go to the y-major branch. From (0,0) to (4,1) this gives
// (0,0),(1,0),(2,1),(3,1),(4,1), with both end points included. Equal end points give a single
// pixel.
void bresenham(PointI32 from, PointI32 to, std::vector<PointI32>& out) {
    const int32_t sx = to.x >= from.x ? 1 : -1, sy = to.y >= from.y ? 1 : -1;
    const int32_t dx = std::abs(to.x - from.x), dy = std::abs(to.y - from.y);
    const bool x_major = dy < dx;
    PointI32 at = from;
    int32_t error = 0;
    out.push_back(at);
    while (at != to) {
        if (x_major) {
            at.x += sx;
            error += dy;
            if (2 * error >= dx) {
                at.y += sy;
                error -= dx;
            }
        } else {
            at.y += sy;
            error += dx;
            if (2 * error >= dy) {
                at.x += sx;
                error -= dy;
            }
        }
        out.push_back(at);
    }
}

}  // namespace

TriangleRasterizer::TriangleRasterizer(std::vector<PointI32> edge_pixels) : edges_(std::move(edge_pixels)) {}

// Starting a row takes the first edge pixel's x as the span start and consumes every edge pixel of
// that row. Because the list is sorted, the last one seen has the largest x. Repeated vertex
// pixels merge into the same span, so edge pixels x = 2, 2, 7 yield 2 through 7 once each.
std::optional<PointI32> TriangleRasterizer::next() {
    if (!filling_) {
        if (index_ >= edges_.size())
            return std::nullopt;
        row_ = edges_[index_].y;
        next_x_ = edges_[index_].x;
        while (index_ < edges_.size() && edges_[index_].y == row_) end_x_ = edges_[index_++].x;
        filling_ = true;
    }
    const PointI32 p{next_x_, row_};
    // end_x_ is inclusive: the call that returns it clears filling_, so the following call moves
    // on to the next row.
    if (next_x_ == end_x_) {
        filling_ = false;
    } else {
        ++next_x_;
    }
    return p;
}

TriangleRasterizer walk_triangle(PointI32 a, PointI32 b, PointI32 c) {
    std::vector<PointI32> pixels;
    pixels.reserve(32);
    bresenham(a, b, pixels);
    bresenham(b, c, pixels);
    // The direction of the third side does not matter, because only the sorted pixel set is used.
    bresenham(a, c, pixels);
    std::sort(pixels.begin(), pixels.end(),
              [](PointI32 p, PointI32 q) { return p.y != q.y ? p.y < q.y : p.x < q.x; });
    return TriangleRasterizer(std::move(pixels));
}

void rasterize_triangle(PointI32 a, PointI32 b, PointI32 c, BinaryImage& image) {
    TriangleRasterizer pixels = walk_triangle(a, b, c);
    while (const auto p = pixels.next()) image.set_pixel_safe(p->x, p->y, true);
}

}  // namespace qv::clustering
