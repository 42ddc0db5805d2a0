/*
 * Removes holes one at a time. Each pass takes the hole holding the rightmost point and finds an
 * outer vertex to its right that a bridge can reach without crossing an outer edge. It then
 * rewrites that outer polygon to run along the bridge, once round the hole and back. The hole is
 * dropped, so the loop ends when no hole is left, or fails when a hole has no such vertex.
 */
#include "clustering/polypartition/hole.h"

#include <algorithm>
#include <optional>

#include "clustering/polypartition/util/general_util.h"

namespace qv::clustering::polypartition {

namespace {

// Tests the bridge against the edges of non-hole polygons, including each closing edge.
bool bridge_crosses_an_outline(const std::vector<Polygon>& polygons, PointF64 from, PointF64 to) {
    for (const Polygon& polygon : polygons) {
        if (polygon.hole)
            continue;
        const auto& q = polygon.points;
        for (size_t k = 0; k < q.size(); ++k) {
            if (general_util::intersects(from, to, q[k], q[(k + 1) % q.size()]))
                return true;
        }
    }
    return false;
}

}  // namespace

PartitionResult<std::vector<Polygon>> remove_holes(const std::vector<Polygon>& input) {
    std::vector<Polygon> polygons = input;
    while (true) {
        // The hole with the rightmost point (earliest point, then earliest hole, on ties).
        std::optional<size_t> hole;
        size_t hole_point = 0;
        for (size_t i = 0; i < polygons.size(); ++i) {
            if (!polygons[i].hole)
                continue;
            const auto& q = polygons[i].points;
            for (size_t k = 0; k < q.size(); ++k) {
                if (!hole || q[k].x > polygons[*hole].points[hole_point].x) {
                    hole = i;
                    hole_point = k;
                }
            }
        }
        if (!hole)
            return polygons;
        const PointF64 h = polygons[*hole].points[hole_point];

        std::optional<std::pair<size_t, size_t>> bridge;
        double best_cosine = 0;
        for (size_t i = 0; i < polygons.size(); ++i) {
            if (polygons[i].hole)
                continue;
            const auto& q = polygons[i].points;
            for (size_t k = 0; k < q.size(); ++k) {
                const PointF64 p = q[k];
                // Only outer vertices strictly right of the hole point can take the bridge.
                if (!(p.x > h.x))
                    continue;
                const PointF64 previous = q[(k + q.size() - 1) % q.size()], next = q[(k + 1) % q.size()];
                if (!general_util::in_cone(previous, p, next, h))
                    continue;
                if (bridge_crosses_an_outline(polygons, h, p))
                    continue;
                // The x of the unit bridge vector, so the flattest bridge wins, and with >= a
                // later tie replaces an earlier one. From h = (0, 0), p = (3, 4) scores 0.6 and p
                // = (5, 0) scores 1.
                const double cosine = general_util::normalize(p - h).x;
                if (!bridge || cosine >= best_cosine) {
                    bridge = {i, k};
                    best_cosine = cosine;
                }
            }
        }
        if (!bridge) {
            return PartitionError{
                "No visible polypoint found. Cannot merge hole polygon with a non-hole polygon."};
        }
        const auto& outer = polygons[bridge->first].points;
        const auto& inner = polygons[*hole].points;
        Polygon merged;
        // Outer points up to the bridge vertex, then the whole hole from its rightmost point back
        // to that point, then the bridge vertex again and the rest of the outer ring. Outer o0..o3
        // bridged at o1 with hole i0..i2 entered at i2 gives o0 o1 i2 i0 i1 i2 o1 o2 o3.
        merged.points.assign(outer.begin(), outer.begin() + ptrdiff_t(bridge->second) + 1);
        for (size_t k = 0; k <= inner.size(); ++k)
            merged.points.push_back(inner[(hole_point + k) % inner.size()]);
        merged.points.insert(merged.points.end(), outer.begin() + ptrdiff_t(bridge->second), outer.end());
        polygons[bridge->first] = std::move(merged);
        // The merged polygon is not flagged as a hole; erasing shifts later indexes, which is
        // harmless because the next pass searches from scratch.
        polygons.erase(polygons.begin() + ptrdiff_t(*hole));
    }
}

}  // namespace qv::clustering::polypartition
