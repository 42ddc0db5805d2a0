/*
 * Traces one outline of a binary image along the pixel lattice and hands out its corners, one per
 * call to next. Each call walks a straight run of boundary edges and returns the point where the
 * run turns. The first call returns the start, and the walk ends once it stands on the start
 * again. The position and step count persist between calls.
 */
#include "clustering/path/walker.h"

#include <string>

#include "clustering/failure.h"

namespace qv::clustering {

namespace {
// Sentinel outside the valid directions 0 to 7, meaning no direction has been chosen yet.
constexpr uint32_t kNoDirection = 8;
// Axis directions only, as dir_vec indexes for (0, -1), (1, 0), (0, 1), (-1, 0); counterclockwise
// tries them in reverse, and this order settles which edge is taken wherever several boundary
// edges leave one point.
constexpr uint32_t kClockwiseOrder[4] = {0, 2, 4, 6};
constexpr uint32_t kCounterClockwiseOrder[4] = {6, 4, 2, 0};

[[noreturn]] void bad_dir(uint32_t dir) {
    fail("bad dir " + std::to_string(dir));
}
}  // namespace

PathWalker::PathWalker(const BinaryImage& image, PointI32 start, bool clockwise)
    : image_(image),
      start_(start),
      current_(start),
      previous_(start),
      before_previous_(start),
      step_limit_(step_limit(image)),
      clockwise_(clockwise) {}

// For a 3 by 2 image the bound is 4*6+4 = 28 steps, against 17 lattice edges.
uint64_t PathWalker::step_limit(const BinaryImage& image) {
    // Every lattice edge of the image is crossed at most once by one outline, and an
    // image of w*h pixels has 2wh + w + h edges, which this bound exceeds.
    return 4 * uint64_t(image.width) * uint64_t(image.height) + 4;
}

std::pair<int32_t, int32_t> PathWalker::dir_vec(uint32_t dir) {
    static constexpr int32_t kSteps[8][2] = {{0, -1}, {1, -1}, {1, 0},  {1, 1},
                                             {0, 1},  {-1, 1}, {-1, 0}, {-1, -1}};
    if (dir > 7)
        bad_dir(dir);
    return {kSteps[dir][0], kSteps[dir][1]};
}

PointI32 PathWalker::ahead_of(PointI32 p, uint32_t dir) {
    const auto [dx, dy] = dir_vec(dir);
    return {p.x + dx, p.y + dy};
}

// Only the four axis directions have an edge to test; diagonal ones fail. For dir 2 the edge from
// corner (x, y) to (x+1, y) lies between pixel (x, y) and pixel (x, y-1).
std::array<int32_t, 4> PathWalker::side_vecs(uint32_t dir) {
    switch (dir) {
        case 0:
            return {-1, -1, 0, -1};
        case 2:
            return {0, 0, 0, -1};
        case 4:
            return {-1, 0, 0, 0};
        case 6:
            return {-1, 0, -1, -1};
        default:
            bad_dir(dir);
    }
}

uint32_t PathWalker::count_neighbours_for(int32_t x, int32_t y) const {
    return uint32_t(image_.get_pixel_safe(x, y - 1)) + uint32_t(image_.get_pixel_safe(x + 1, y)) +
           uint32_t(image_.get_pixel_safe(x, y + 1)) + uint32_t(image_.get_pixel_safe(x - 1, y));
}

std::optional<PointI32> PathWalker::next() {
    if (first_) {
        first_ = false;
        return start_;
    }
    if (current_ == start_ && steps_ != 0)
        return std::nullopt;

    const uint32_t* order = clockwise_ ? kClockwiseOrder : kCounterClockwiseOrder;
    // Reset on every call, so the first step of a call is always taken and only a later change of
    // direction ends the run.
    uint32_t previous_dir = kNoDirection;
    while (true) {
        uint32_t dir = kNoDirection;
        for (int k = 0; k < 4; ++k) {
            const uint32_t d = order[k];
            const PointI32 ahead = ahead_of(current_, d);
            if (ahead == previous_ || ahead == before_previous_)
                continue;
            const auto side = side_vecs(d);
            const bool a = image_.get_pixel_safe(current_.x + side[0], current_.y + side[1]);
            const bool b = image_.get_pixel_safe(current_.x + side[2], current_.y + side[3]);
            // An edge is on the outline only when exactly one of its two pixels is set.
            if (a != b) {
                dir = d;
                break;
            }
        }
        if (dir == kNoDirection)
            fail("no way to go?");
        // A turn returns the corner without moving, so the next call starts its run there; the
        // step limit is checked only at turns.
        if (previous_dir != kNoDirection && dir != previous_dir) {
            if (steps_ >= step_limit_) {
                fail("STUCK: shape should be broken down first without diagonally connected component");
            }
            return current_;
        }
        before_previous_ = previous_;
        previous_ = current_;
        current_ = ahead_of(current_, dir);
        ++steps_;
        previous_dir = dir;
    }
}

}  // namespace qv::clustering
