/*
 * Simplifies walked integer outlines in two stages. remove_staircase drops the inner points of
 * pixel staircases, then limit_penalties greedily lengthens chords, scoring each skipped point
 * with evaluate_penalty.
 */
#include "clustering/path/simplify.h"

#include <cmath>
#include <cstdlib>

namespace qv::clustering::PathSimplify {

PathI32 remove_staircase(const PathI32& path, bool clockwise) {
    PathI32 out;
    const auto& p = path.path;
    if (p.empty())
        return out;
    out.add(p.front());
    const auto is_unit = [](PointI32 a, PointI32 b) {
        return std::abs(b.x - a.x) + std::abs(b.y - a.y) == 1;
    };
    for (size_t k = 1; k + 1 < p.size(); ++k) {
        const PointI32 prev = p[k - 1], c = p[k], next = p[k + 1];
        // A point whose two neighbouring steps are both longer than one pixel is kept as it is.
        if (!is_unit(prev, c) && !is_unit(c, next)) {
            out.add(c);
            continue;
        }
        // z is the cross product of c - prev and next - prev. With prev (0,0), c (1,0) and next
        // (1,1), z = 1, so c is kept on a clockwise path and dropped on a counter-clockwise one.
        // Collinear points (z = 0) are dropped.
        const int32_t z = (c.x - prev.x) * (next.y - prev.y) - (c.y - prev.y) * (next.x - prev.x);
        if (z != 0 && (clockwise ? z > 0 : z < 0))
            out.add(c);
    }
    if (p.size() > 1)
        out.add(p.back());
    return out;
}

double evaluate_penalty(PointI32 a, PointI32 b, PointI32 p) {
    const auto dist = [](PointI32 u, PointI32 v) {
        const double dx = double(u.x) - v.x, dy = double(u.y) - v.y;
        return std::sqrt(dx * dx + dy * dy);
    };
    const double ab = dist(a, b), ap = dist(a, p), pb = dist(p, b);
    const double s = (ab + ap + pb) * 0.5;
    const double area = std::sqrt((s - ab) * (s - pb) * s * (s - ap));
    return area * area / ab;
}

PathI32 limit_penalties(const PathI32& path) {
    const auto& p = path.path;
    if (p.size() < 3)
        return path;
    PathI32 out;
    out.add(p.front());
    size_t anchor = 0;
    for (size_t i = 2; i < p.size(); ++i) {
        double largest = 0;
        for (size_t k = anchor + 1; k < i; ++k) {
            const double penalty = evaluate_penalty(p[anchor], p[i], p[k]);
            if (penalty > largest)
                largest = penalty;  // NaN never wins
        }
        // A point at distance 1 from a chord of length 4 scores exactly 1. The point before i is
        // then kept and becomes the anchor from which later chords start.
        if (largest >= 1.0) {
            out.add(p[i - 1]);
            anchor = i - 1;
        }
    }
    out.add(p.back());
    return out;
}

}  // namespace qv::clustering::PathSimplify
