/*
 * Reduces a closed polygon to fewer points. Path::reduce cuts it at its leftmost, rightmost, top
 * and bottom points into four runs. reduce_run thins each run by distance before split makes a
 * Douglas-Peucker selection. Each run keeps its first and last point, so the four extreme points
 * survive and the reduced outline still spans the original bounding box.
 */
#include <algorithm>
#include <cmath>
#include <vector>

#include "clustering/failure.h"
#include "clustering/path/paths.h"

namespace qv::clustering {

namespace {

template <typename P>
double sq_distance(const P& a, const P& b) {
    const double dx = double(a.x) - double(b.x), dy = double(a.y) - double(b.y);
    return dx * dx + dy * dy;
}

template <typename P>
double sq_distance_to_segment(const P& p, const P& a, const P& b) {
    if (a == b)
        return sq_distance(p, a);
    const double ax = double(a.x), ay = double(a.y);
    const double vx = double(b.x) - ax, vy = double(b.y) - ay;
    double t = ((double(p.x) - ax) * vx + (double(p.y) - ay) * vy) / (vx * vx + vy * vy);
    // Clamping the projection parameter to [0, 1] measures to the nearest end point once the foot
    // of the perpendicular falls outside the segment.
    t = t < 0 ? 0 : (t > 1 ? 1 : t);
    const double qx = ax + vx * t, qy = ay + vy * t;
    const double dx = double(p.x) - qx, dy = double(p.y) - qy;
    return dx * dx + dy * dy;
}

// Douglas-Peucker on squared distances; appends the selected points of run[a..=b].
template <typename P>
void split(const std::vector<P>& run, size_t a, size_t b, double sq_tolerance, std::vector<P>& out) {
    // The right half is handled by looping with a = found and the left half by recursion, so
    // points are appended in path order. b itself is never appended.
    while (b - a > 1) {
        // Starting at the squared tolerance means only points strictly farther than the tolerance
        // can be selected. On ties the first such point wins.
        double largest = sq_tolerance;
        size_t found = 0;
        bool any = false;
        for (size_t k = a + 1; k < b; ++k) {
            const double d = sq_distance_to_segment(run[k], run[a], run[b]);
            if (d > largest) {
                largest = d;
                found = k;
                any = true;
            }
        }
        if (!any)
            return;
        if (found - a > 1)
            split(run, a, found, sq_tolerance, out);
        out.push_back(run[found]);
        a = found;
    }
}

template <typename P>
std::vector<P> reduce_run(const std::vector<P>& run, double tolerance) {
    // A zero tolerance keeps every point, and runs of two points or fewer have nothing to remove.
    if (run.size() <= 2 || tolerance == 0)
        return run;
    const double sq_tolerance = tolerance * tolerance;
    std::vector<P> thinned{run.front()};
    size_t last_kept = 0;
    for (size_t k = 1; k < run.size(); ++k) {
        // This pre-pass drops points within tolerance / sqrt(2) of the last kept point. For
        // example, tolerance 2 keeps a point only if its squared distance exceeds 2.
        if (sq_distance(run[k], run[last_kept]) > sq_tolerance / 2) {
            thinned.push_back(run[k]);
            last_kept = k;
        }
    }
    if (last_kept != run.size() - 1)
        thinned.push_back(run.back());

    std::vector<P> out{thinned.front()};
    split(thinned, 0, thinned.size() - 1, sq_tolerance, out);
    if (thinned.size() > 1)
        out.push_back(thinned.back());
    return out;
}

}  // namespace

template <typename P>
std::optional<Path<P>> Path<P>::reduce(double tolerance) const {
    if (path.empty())
        fail_index("path", 0, 0);
    if (!(path.front() == path.back()))
        fail("assertion failed: self.path[0] == self.path[self.path.len() - 1]");
    const size_t n = path.size();
    // The last point repeats the first, so extremes are searched over the distinct points only.
    const size_t distinct = n > 1 ? n - 1 : 1;
    size_t left = 0, right = 0, top = 0, bottom = 0;
    for (size_t k = 1; k < distinct; ++k) {
        // The differing comparisons pick the first leftmost point but the last rightmost, topmost
        // and bottommost points.
        if (path[k].x < path[left].x)
            left = k;
        if (path[k].x >= path[right].x)
            right = k;
        if (path[k].y <= path[top].y)
            top = k;
        if (path[k].y >= path[bottom].y)
            bottom = k;
    }
    const double box_w = double(path[right].x) - double(path[left].x);
    const double box_h = double(path[bottom].y) - double(path[top].y);
    if (box_w < tolerance && box_h < tolerance)
        return std::nullopt;

    // Sorting puts the four extremes in path order as cut points. Two extremes may coincide, which
    // gives a one-point run that the skip below removes.
    size_t cuts[4] = {left, right, top, bottom};
    std::sort(cuts, cuts + 4);
    Path<P> out;
    for (int r = 0; r < 4; ++r) {
        std::vector<P> run;
        if (r < 3) {
            run.assign(path.begin() + ptrdiff_t(cuts[r]), path.begin() + ptrdiff_t(cuts[r + 1]) + 1);
        } else {
            run.assign(path.begin() + ptrdiff_t(cuts[3]), path.begin() + ptrdiff_t(distinct));
            // The last run wraps from the final cut past the end of the distinct points back to
            // the first cut. The output therefore ends where it began and stays closed.
            run.insert(run.end(), path.begin(), path.begin() + ptrdiff_t(cuts[0]) + 1);
        }
        const auto reduced = reduce_run(run, tolerance);
        // Neighbouring runs share their end point; it is written once, so the result
        // stays a closed polygon whose points are its corners.
        const size_t skip = r == 0 ? 0 : 1;
        out.path.insert(out.path.end(), reduced.begin() + ptrdiff_t(std::min(skip, reduced.size())),
                        reduced.end());
    }
    return out;
}

template std::optional<PathI32> PathI32::reduce(double) const;
template std::optional<PathF64> PathF64::reduce(double) const;

}  // namespace qv::clustering
