/*
 * Triangulates a simple polygon by ear clipping over an index-linked ring of PartitionVertex
 * entries. ear_clipping_util::update_vertex sets each vertex's ear flag and angle. Every pass cuts
 * the active ear with the largest angle, unlinks it and re-evaluates its two neighbours, until
 * three vertices remain to form the last triangle.
 */
#include "clustering/polypartition/triangulation/ear_clipping.h"

#include "clustering/polypartition/util/ear_clipping_util.h"
#include "clustering/polypartition/vertex.h"

namespace qv::clustering::polypartition {

PartitionResult<std::vector<Polygon>> triangulate_ec(const Polygon& polygon) {
    const size_t n = polygon.points.size();
    if (n < 3)
        return PartitionError{"Input polygon is invalid."};
    // A triangle is already its own triangulation and is returned as given.
    if (n == 3)
        return std::vector<Polygon>{polygon};
    std::vector<PartitionVertex> vertices(n);
    for (size_t i = 0; i < n; ++i) {
        vertices[i].point = polygon.points[i];
        vertices[i].active = true;
        vertices[i].previous = i == 0 ? n - 1 : i - 1;
        vertices[i].next = i + 1 == n ? 0 : i + 1;
    }
    for (size_t i = 0; i < n; ++i) ear_clipping_util::update_vertex(vertices, i);

    std::vector<Polygon> triangles;
    // One vertex leaves per pass, so n - 3 cuts plus the final triangle give n - 2 triangles: a
    // pentagon yields 3.
    for (size_t remaining = n; remaining > 3; --remaining) {
        std::optional<size_t> best;
        for (size_t i = 0; i < n; ++i) {
            const PartitionVertex& v = vertices[i];
            // Strict > keeps the lowest index among equal angles.
            if (v.active && v.ear && (!best || v.angle > vertices[*best].angle))
                best = i;
        }
        if (!best)
            return PartitionError{"No ear found!"};
        PartitionVertex& ear = vertices[*best];
        triangles.push_back(
            Polygon::triangle(vertices[ear.previous].point, ear.point, vertices[ear.next].point));
        ear.active = false;
        vertices[ear.previous].next = ear.next;
        vertices[ear.next].previous = ear.previous;
        // Only the two vertices whose neighbours changed are re-evaluated.
        ear_clipping_util::update_vertex(vertices, ear.previous);
        ear_clipping_util::update_vertex(vertices, ear.next);
    }
    for (size_t i = 0; i < n; ++i) {
        if (!vertices[i].active)
            continue;
        const PartitionVertex& v = vertices[i];
        triangles.push_back(Polygon::triangle(vertices[v.previous].point, v.point, vertices[v.next].point));
        break;
    }
    return triangles;
}

PartitionResult<std::vector<Polygon>> triangulate_ec_vec(const std::vector<Polygon>& polygons) {
    return triangulate_each(polygons, [](const Polygon& polygon) { return triangulate_ec(polygon); });
}

}  // namespace qv::clustering::polypartition
