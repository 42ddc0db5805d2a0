/*
 * Computes a shape between two binary images by growing their intersection towards their union in
 * 4-neighbour rounds. init builds both images and compares their cluster counts; reset puts
 * current back to the intersection and seeds the frontier with its boundary. tick performs one
 * round. result and average_shape_between first count the rounds a full fill takes, then reset and
 * grow for half of them, so init must come before either.
 */
#include "clustering/shape/processor.h"

#include <cmath>
#include <utility>

#include "clustering/clusters.h"
#include "clustering/shape/geometry.h"

namespace qv::clustering {

bool AverageShape::init(BinaryImage a, BinaryImage b) {
    intersection = BinaryImage::intersect(a, b);
    union_ = BinaryImage::union_(a, b);
    const size_t inner = intersection.to_clusters(false).clusters.size();
    const size_t outer = union_.to_clusters(false).clusters.size();
    reset();
    // The result compares cluster counts, but current and frontier are prepared even when the
    // counts differ.
    return inner == outer;
}

void AverageShape::reset() {
    current = intersection;
    frontier = Shape::image_boundary_list(current);
    ticks = 0;
}

bool AverageShape::tick() {
    std::vector<PointI32> next;
    bool grew_any = false;
    // A frontier point that added neighbours is replaced by those neighbours. A point that added
    // none stays and is tried again next round. Setting each pixel in current as soon as it is
    // added keeps a pixel from being added twice.
    for (const PointI32& p : frontier) {
        bool grew = false;
        for (const PointI32 n : {PointI32{p.x, p.y - 1}, PointI32{p.x + 1, p.y}, PointI32{p.x, p.y + 1},
                                 PointI32{p.x - 1, p.y}}) {
            if (current.get_pixel_safe(n.x, n.y) || !union_.get_pixel_safe(n.x, n.y))
                continue;
            current.set_pixel(size_t(n.x), size_t(n.y), true);
            next.push_back(n);
            grew = true;
        }
        if (!grew)
            next.push_back(p);
        grew_any |= grew;
    }
    frontier = std::move(next);
    ++ticks;
    // Finishes when a round adds nothing or the round count hits target_ticks. A target of 0 is
    // never reached, because ticks is at least 1 here.
    return !grew_any || ticks == target_ticks;
}

BinaryImage AverageShape::result() {
    // Halves the rounds counted by earlier ticks. If a fill needed 6 growing rounds plus the empty
    // seventh, ticks is 7 and the rerun stops after 3. Without earlier ticks the target is 0 and
    // growth runs to completion.
    target_ticks = ticks / 2;
    reset();
    while (!tick()) {
    }
    return std::exchange(current, BinaryImage{});
}

// Both images are 128x128 with a 100x100 block at offset 14. The disc keeps block pixels whose
// floored distance from block centre (50, 50) is at most 49, so it lies inside the square: the
// intersection is the disc and the union is the square.
bool AverageShape::init_circle_square() {
    BinaryImage disc = BinaryImage::new_w_h(128, 128);
    BinaryImage square = BinaryImage::new_w_h(128, 128);
    for (int r = 0; r < 100; ++r) {
        for (int c = 0; c < 100; ++c) {
            if (int(std::sqrt(double((r - 50) * (r - 50) + (c - 50) * (c - 50)))) <= 49) {
                disc.set_pixel(size_t(14 + c), size_t(14 + r), true);
            }
            square.set_pixel(size_t(14 + c), size_t(14 + r), true);
        }
    }
    return init(std::move(disc), std::move(square));
}

// Returns nullopt when the cluster counts differ; otherwise it performs the same count-then-halve
// passes as result.
std::optional<BinaryImage> AverageShape::average_shape_between(BinaryImage a, BinaryImage b) {
    AverageShape average;
    if (!average.init(std::move(a), std::move(b)))
        return std::nullopt;
    while (!average.tick()) {
    }
    average.target_ticks = average.ticks / 2;
    average.reset();
    while (!average.tick()) {
    }
    return std::move(average.current);
}

}  // namespace qv::clustering
