/*
 * Finds the triangulation of a simple polygon whose diagonals have the least total length. A
 * visibility pass marks each vertex pair i < j whose chord lies inside the polygon. A dynamic
 * programme over growing index gaps then picks, for each usable pair, the apex k that minimises
 * the summed diagonal length below it. A stack walk from the pair (0, n-1) emits one triangle per
 * chosen apex, and triangulate_opt_vec applies all this to each polygon through triangulate_each.
 */
#include "clustering/polypartition/triangulation/optimal_dp.h"

#include "clustering/polypartition/util/general_util.h"
#include "clustering/polypartition/util/optimal_dp_util.h"

namespace qv::clustering::polypartition {

PartitionResult<std::vector<Polygon>> triangulate_opt(const Polygon& polygon) {
    const auto& p = polygon.points;
    const size_t n = p.size();
    if (n < 3)
        return PartitionError{"Input polygon is invalid."};
    if (polygon.hole)
        return PartitionError{"Input polygon cannot be a hole in optimal dp!"};
    // Cyclic neighbours, so vertex 0 and vertex n-1 count as adjacent.
    const auto prev = [n](size_t i) { return i == 0 ? n - 1 : i - 1; };
    const auto next = [n](size_t i) { return i + 1 == n ? 0 : i + 1; };

    // state[i][j] for i < j: can the diagonal i-j be drawn, and the best split below it.
    std::vector<std::vector<DPState>> state(n, std::vector<DPState>(n));
    for (size_t i = 0; i + 1 < n; ++i) {
        for (size_t j = i + 1; j < n; ++j) {
            DPState& s = state[i][j];
            s.visible = true;
            s.weight = 0;
            // Neighbouring indices form a polygon edge, which is always usable and adds no length.
            if (j == i + 1)
                continue;
            // The chord must leave each end into that vertex's interior cone; a chord that starts
            // outside the polygon can cross no edge and still be invalid.
            if (!general_util::in_cone(p[prev(i)], p[i], p[next(i)], p[j]) ||
                !general_util::in_cone(p[prev(j)], p[j], p[next(j)], p[i])) {
                s.visible = false;
                continue;
            }
            // Edges that share an end point with the chord never count as crossing it, so only a
            // proper crossing with some other edge rejects the chord.
            for (size_t k = 0; k < n; ++k) {
                if (general_util::intersects(p[i], p[j], p[k], p[next(k)])) {
                    s.visible = false;
                    break;
                }
            }
        }
    }
    // The pair (0, n-1) is the closing polygon edge, so it is forced usable whatever the cone
    // tests gave.
    state[0][n - 1].visible = true;
    state[0][n - 1].weight = 0;

    // Smaller gaps finish before larger ones, so state[i][k] and state[k][j] are final when (i, j)
    // is solved. Example for a convex square 0..3: (0,3) tries k=1 at cost |p1 p3| and k=2 at cost
    // |p0 p2|, and keeps the shorter diagonal.
    for (size_t gap = 2; gap < n; ++gap) {
        for (size_t i = 0; i + gap < n; ++i) {
            const size_t j = i + gap;
            DPState& s = state[i][j];
            if (!s.visible)
                continue;
            double best = std::numeric_limits<double>::max();
            std::optional<size_t> best_vertex;
            for (size_t k = i + 1; k < j; ++k) {
                if (!state[i][k].visible || !state[k][j].visible)
                    continue;
                // A side with adjacent indices is a polygon edge and costs nothing; only real
                // diagonals add their length.
                const double d1 = k <= i + 1 ? 0 : general_util::distance(p[i], p[k]);
                const double d2 = j <= k + 1 ? 0 : general_util::distance(p[k], p[j]);
                const double weight = state[i][k].weight + state[k][j].weight + d1 + d2;
                // Strict less-than keeps the lowest k on ties.
                if (!best_vertex || weight < best) {
                    best = weight;
                    best_vertex = k;
                }
            }
            // A usable pair with no usable apex cannot be split, so no triangulation is built.
            if (!best_vertex)
                return PartitionError{"No best vertex found"};
            s.best_vertex = best_vertex;
            s.weight = best;
        }
    }

    std::vector<Polygon> triangles;
    // Each popped pair with a gap of at least two yields one triangle, so n vertices give n - 2
    // triangles.
    std::vector<Diagonal> pending{{0, n - 1}};
    while (!pending.empty()) {
        const Diagonal d = pending.back();
        pending.pop_back();
        const auto k = state[d.index1][d.index2].best_vertex;
        if (!k)
            return PartitionError{"No best vertex found in diagonal stage"};
        triangles.push_back(Polygon::triangle(p[d.index1], p[*k], p[d.index2]));
        // A sub-range that is just a polygon edge is not pushed.
        if (*k > d.index1 + 1)
            pending.push_back({d.index1, *k});
        if (d.index2 > *k + 1)
            pending.push_back({*k, d.index2});
    }
    return triangles;
}

PartitionResult<std::vector<Polygon>> triangulate_opt_vec(const std::vector<Polygon>& polygons) {
    return triangulate_each(polygons, [](const Polygon& polygon) { return triangulate_opt(polygon); });
}

}  // namespace qv::clustering::polypartition
