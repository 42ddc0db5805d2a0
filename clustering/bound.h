#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "clustering/point.h"

namespace qv::clustering {

// Integer rectangle; right and bottom are exclusive for pixel coverage.
// The all-zero value is the empty rectangle every accumulation starts from.
struct BoundingRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool is_empty() const { return left == right && top == bottom; }

    // Grows the rectangle to cover pixel (x, y); inline, as it runs once per clustered pixel.
    void add_x_y(int32_t x, int32_t y) {
        if (is_empty()) {
            *this = {x, y, x + 1, y + 1};
            return;
        }
        left = std::min(left, x);
        right = std::max(right, x + 1);
        top = std::min(top, y);
        bottom = std::max(bottom, y + 1);
    }
    void merge(const BoundingRect& other);
    BoundingRect squared() const;
    int32_t sq_dist(const BoundingRect& other) const;
    double aspect_ratio() const;
    int32_t aspect_ratio_doubled() const;
    bool have_point_on_boundary(PointI32 p, int32_t tolerance) const;
    bool have_point_on_boundary_or_inside(PointI32 p, int32_t tolerance) const;
    PointI32 get_closest_point_inside(PointI32 p) const;
    PointI32 get_closest_point_outside(PointI32 p) const;
    std::vector<PointI32> get_boundary_points_from(PointI32 p, bool clockwise) const;

    friend constexpr bool operator==(const BoundingRect&, const BoundingRect&) = default;
};

struct BoundingRectF64 {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    static BoundingRectF64 new_xy_wh(double x, double y, double w, double h) { return {x, y, x + w, y + h}; }
    friend constexpr bool operator==(const BoundingRectF64&, const BoundingRectF64&) = default;
};

}  // namespace qv::clustering
