/*
 * Integer rectangle geometry for clustering: merging, squaring, centre distance, aspect ratios,
 * and queries and walks along the outline. have_point_on_boundary treats the lines x = left, x =
 * right, y = top and y = bottom as the outline, so right and bottom count as on it. The
 * closest-point and walk methods first assert, through fail, that the point lies exactly on that
 * outline.
 */
#include "clustering/bound.h"

#include <algorithm>
#include <limits>

#include "clustering/failure.h"

namespace qv::clustering {

void BoundingRect::merge(const BoundingRect& other) {
    // The empty rectangle acts as the identity for merging, whichever side it is on.
    if (other.is_empty())
        return;
    if (is_empty()) {
        *this = other;
        return;
    }
    left = std::min(left, other.left);
    top = std::min(top, other.top);
    right = std::max(right, other.right);
    bottom = std::max(bottom, other.bottom);
}

// Grows the shorter side to match the longer one, with the floor half of the growth going to the
// left or top. For example, a 4-wide, 10-tall rectangle at left 0 gets s = 10, left = 0 - 3 = -3
// and right = 7.
BoundingRect BoundingRect::squared() const {
    const int32_t s = std::max(width(), height());
    BoundingRect r;
    r.left = left - ((s - width()) >> 1);
    r.top = top - ((s - height()) >> 1);
    r.right = r.left + s;
    r.bottom = r.top + s;
    return r;
}

// Squared distance between the centres, each halved with a shift. For example, {0,0,4,4} and
// {6,0,10,4} have centres x = 2 and x = 8, giving 36.
int32_t BoundingRect::sq_dist(const BoundingRect& other) const {
    const int32_t dx = ((left + right) >> 1) - ((other.left + other.right) >> 1);
    const int32_t dy = ((top + bottom) >> 1) - ((other.top + other.bottom) >> 1);
    return dx * dx + dy * dy;
}

double BoundingRect::aspect_ratio() const {
    const double w = width(), h = height();
    return std::max(w, h) / std::min(w, h);
}

// Twice the long-to-short ratio, truncated; a 3x2 rectangle gives 6 / 2 = 3. A zero-length side
// fails instead of dividing.
int32_t BoundingRect::aspect_ratio_doubled() const {
    const int32_t lo = std::min(width(), height());
    if (lo == 0)
        fail("attempt to divide by zero");
    return (2 * std::max(width(), height())) / lo;
}

// A point is on the outline when it sits on a vertical edge line within the span from top to
// bottom widened by tolerance, or on a horizontal edge line within the span from left to right
// widened the same way.
bool BoundingRect::have_point_on_boundary(PointI32 p, int32_t tolerance) const {
    return ((p.x == left || p.x == right) && top - tolerance <= p.y && p.y <= bottom + tolerance) ||
           ((p.y == top || p.y == bottom) && left - tolerance <= p.x && p.x <= right + tolerance);
}

bool BoundingRect::have_point_on_boundary_or_inside(PointI32 p, int32_t tolerance) const {
    // Adds the strict interior to the outline test.
    return have_point_on_boundary(p, tolerance) || (left < p.x && p.x < right && top < p.y && p.y < bottom);
}

namespace {
void check_on_boundary(const BoundingRect& r, PointI32 p) {
    if (!r.have_point_on_boundary(p, 0))
        fail("assertion failed: self.have_point_on_boundary(p, 0)");
}
}  // namespace

// Moves one unit inward along each axis where the point sits on an edge, so a corner moves
// diagonally. The rectangle must cover more than one unit of area.
PointI32 BoundingRect::get_closest_point_inside(PointI32 p) const {
    check_on_boundary(*this, p);
    if (!(width() * height() > 1))
        fail("assertion failed: self.width() * self.height() > 1");
    const int32_t dx = p.x == left ? 1 : p.x == right ? -1 : 0;
    const int32_t dy = p.y == top ? 1 : p.y == bottom ? -1 : 0;
    return {p.x + dx, p.y + dy};
}

// The mirror of get_closest_point_inside: one unit outward on each edge axis the point touches.
PointI32 BoundingRect::get_closest_point_outside(PointI32 p) const {
    check_on_boundary(*this, p);
    const int32_t dx = p.x == left ? -1 : p.x == right ? 1 : 0;
    const int32_t dy = p.y == top ? -1 : p.y == bottom ? 1 : 0;
    return {p.x + dx, p.y + dy};
}

// Walks the outline starting at p and returns the points in order until the walk comes back to p
// or has nowhere to go. The first step depends on the first matching edge: up on the left, right
// on the top, down on the right, left on the bottom. Going counter-clockwise reverses it.
std::vector<PointI32> BoundingRect::get_boundary_points_from(PointI32 p, bool clockwise) const {
    check_on_boundary(*this, p);
    const auto on_outline = [this](PointI32 q) { return have_point_on_boundary(q, 0); };
    PointI32 cw_step;
    if (p.x == left) {
        cw_step = {0, -1};
    } else if (p.y == top) {
        cw_step = {1, 0};
    } else if (p.x == right) {
        cw_step = {0, 1};
    } else {
        cw_step = {-1, 0};
    }
    PointI32 step = clockwise ? cw_step : PointI32{-cw_step.x, -cw_step.y};
    if (!on_outline(p + step))
        step = {-cw_step.y, cw_step.x};

    std::vector<PointI32> points{p, p + step};
    PointI32 previous = p;
    PointI32 current = p + step;
    // The neighbour order is fixed, so the first neighbour on the outline that is not the previous
    // point decides the path.
    const PointI32 moves[] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    while (true) {
        std::optional<PointI32> next;
        for (const PointI32& m : moves) {
            const PointI32 q = current + m;
            if (on_outline(q) && q != previous) {
                next = q;
                break;
            }
        }
        // Coming back to p closes the loop without repeating p at the end.
        if (!next || *next == p)
            break;
        points.push_back(*next);
        previous = current;
        current = *next;
    }
    return points;
}

}  // namespace qv::clustering
