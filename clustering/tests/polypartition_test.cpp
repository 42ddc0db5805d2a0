/*
 * Tests the polygon partitioner: polygon properties, segment helpers, ear clipping,
 * minimum-diagonal triangulation, hole merging and the monotone sweep. The fixtures are fed
 * through each entry point. Results are unwrapped by triangles_of and checked geometrically by
 * expect_exact_cover, which samples a grid against an even-odd point-in-polygon test. Lower-level
 * pieces (vertex updates, the sorted edge list, diagonal insertion) are also driven directly on
 * hand-built vertex arrays.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "clustering/polypartition/hole.h"
#include "clustering/polypartition/polygon.h"
#include "clustering/polypartition/triangulation/ear_clipping.h"
#include "clustering/polypartition/triangulation/monotone.h"
#include "clustering/polypartition/triangulation/optimal_dp.h"
#include "clustering/polypartition/util/ear_clipping_util.h"
#include "clustering/polypartition/util/general_util.h"
#include "clustering/polypartition/util/monotone_util.h"
#include "test_support.h"

namespace qv::clustering::polypartition {
namespace {

using Triangles = std::vector<Polygon>;

// Brace-initialises a Polygon from its point list and hole flag; solids are listed
// counter-clockwise in y-up terms, which is what orientation() reports as 1.
Polygon poly(std::vector<PointF64> points, bool hole = false) {
    return {std::move(points), hole};
}

const Polygon kSquare = poly({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
// Listed in the opposite winding to kSquare, so its signed area is -9 and expect_exact_cover
// subtracts it: 100 - 9 = 91 for the square with this hole.
const Polygon kSquareHole = poly({{3, 3}, {3, 6}, {6, 6}, {6, 3}}, true);
// A comb: split and merge vertices for the sweep, reflex corners for ear clipping.
const Polygon kComb =
    poly({{0, 0}, {12, 0}, {12, 10}, {10, 10}, {9, 3}, {7, 10}, {5, 10}, {4, 4}, {2, 10}, {0, 10}});
const Polygon kSmallHole = poly({{10, 1}, {10, 2}, {11, 2}, {11, 1}}, true);  // inside the comb's base
const Polygon kLowHole = poly({{7, 1}, {7, 2}, {8, 2}, {8, 1}}, true);        // beside the square's hole
// The comb mirrored in y: its notches open from the bottom edge instead of the top.
const Polygon kCombUpsideDown =
    poly({{0, 0}, {3, 6}, {5, 0}, {7, 0}, {8, 7}, {10, 0}, {12, 0}, {12, 10}, {0, 10}});

// On error, records a non-fatal failure with the partitioner's message and returns no triangles,
// so the calling test keeps running and its later cover and size checks fail too.
Triangles triangles_of(const PartitionResult<Triangles>& result) {
    if (const auto* error = std::get_if<PartitionError>(&result)) {
        ADD_FAILURE() << error->message;
        return {};
    }
    return std::get<Triangles>(result);
}

// Even-odd ray cast towards +x; j trails i and starts at the last vertex, so the closing edge is
// tested. An empty polygon returns false because the loop never runs.
bool inside(const Polygon& polygon, PointF64 q) {
    bool in = false;
    const auto& p = polygon.points;
    for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
        // The half-open straddle test counts a vertex shared by two edges only once, and it
        // guarantees the two y values differ, so the division is never by zero; a crossing counts
        // only if the edge meets the ray to the right of q.
        if ((p[i].y > q.y) != (p[j].y > q.y) &&
            q.x < (p[j].x - p[i].x) * (q.y - p[i].y) / (p[j].y - p[i].y) + p[i].x) {
            in = !in;
        }
    }
    return in;
}

// Every sample point of the region lies in exactly one triangle, every other point in none.
void expect_exact_cover(const Triangles& triangles, const std::vector<Polygon>& region) {
    // The off-integer start and steps keep samples away from the integer coordinates of every
    // fixture's edges and vertices, where the crossing test would depend on its tie rule; the
    // range covers the 12 by 10 extent of the fixtures.
    for (double y = 0.137; y < 12; y += 0.41) {
        for (double x = 0.173; x < 13; x += 0.43) {
            // Each region polygon toggles membership, so a point inside both the outer polygon and
            // a hole counts as outside.
            bool in_region = false;
            for (const Polygon& r : region) {
                if (inside(r, {x, y}))
                    in_region = !in_region;
            }
            int covering = 0;
            for (const Polygon& t : triangles) covering += inside(t, {x, y});
            // ASSERT stops at the first bad sample; 0 means a gap and 2 or more means an overlap.
            ASSERT_EQ(covering, in_region ? 1 : 0) << "at " << x << ", " << y;
        }
    }
    // Absolute triangle areas must add up to the region's signed total, so holes must come out
    // negative, as with kSquareHole above.
    double area = 0;
    for (const Polygon& t : triangles) {
        EXPECT_EQ(t.points.size(), 3u);
        area += std::abs(signed_area(t));
    }
    double expected = 0;
    for (const Polygon& r : region) expected += signed_area(r);
    EXPECT_NEAR(area, expected, 1e-9);
}

TEST(PolygonProps, OrientationDumpAndDebugText) {
    Polygon square = kSquare;
    EXPECT_EQ(square.orientation(), 1);
    square.set_orientation(1);
    EXPECT_EQ(square, kSquare);
    // Reversal is a plain reversal of the point list: (0,0),(10,0),(10,10),(0,10) becomes
    // (0,10),(10,10),(10,0),(0,0).
    square.set_orientation(-1);
    EXPECT_EQ(square.points.front(), (PointF64{0, 10}));
    EXPECT_EQ(Polygon{}.orientation(), 1);
    // The dump format is the point count, then the hole flag as 0 or 1, then one line per point;
    // dump(false) truncates towards zero, turning -1.75 into -1, not -2.
    EXPECT_EQ(poly({{0.5, -1.75}, {2, 3}}).dump(true), "2\n0\n0.5 -1.75\n2 3");
    EXPECT_EQ(poly({{0.5, -1.75}, {2, 3}}, true).dump(false), "2\n1\n0 -1\n2 3");
    EXPECT_EQ(poly({{0, 0}, {1, 0}, {0, 1}}, true).debug_text(), "<HOLE, (0, 0), (1, 0), (0, 1)>\n");
    EXPECT_EQ(Polygon::triangle({0, 0}, {1, 0}, {0, 1}).debug_text(), "<SOLID, (0, 0), (1, 0), (0, 1)>\n");
}

TEST(GeneralUtil, SegmentsAndVectors) {
    using namespace general_util;
    EXPECT_TRUE(intersects({0, 0}, {2, 2}, {0, 2}, {2, 0}));
    EXPECT_FALSE(intersects({0, 0}, {2, 2}, {2, 2}, {3, 0}));  // shared end point
    EXPECT_FALSE(intersects({0, 0}, {1, 1}, {2, 0}, {3, 3}));
    // The zero vector normalises to zero rather than to NaN.
    EXPECT_EQ(normalize({0, 0}), (PointF64{0, 0}));
    EXPECT_EQ(normalize({3, 4}), (PointF64{0.6, 0.8}));
    EXPECT_DOUBLE_EQ(distance({0, 0}, {3, 4}), 5);
}

TEST(EarClipping, SquareTriangleAndInvalid) {
    EXPECT_EQ(triangles_of(triangulate_ec(kSquare)).size(), 2u);
    const Polygon triangle = Polygon::triangle({0, 0}, {1, 0}, {0, 1});
    EXPECT_EQ(triangles_of(triangulate_ec(triangle)), (Triangles{triangle}));
    EXPECT_EQ(std::get<PartitionError>(triangulate_ec(poly({{0, 0}, {1, 1}}))).message,
              "Input polygon is invalid.");
    expect_exact_cover(triangles_of(triangulate_ec(kComb)), {kComb});
    // A clockwise polygon has no convex vertex in the partitioner's sense.
    Polygon backwards = kComb;
    backwards.invert();
    EXPECT_EQ(std::get<PartitionError>(triangulate_ec(backwards)).message, "No ear found!");
    // Ten comb vertices give 10 - 2 = 8 triangles, plus 2 for the square; the vector form
    // concatenates the results.
    const auto both = triangles_of(triangulate_ec_vec({kSquare, kComb}));
    EXPECT_EQ(both.size(), 2u + 8u);
    // One invalid polygon makes the whole vector call fail, not just that entry.
    EXPECT_EQ(std::get<PartitionError>(triangulate_ec_vec({kSquare, poly({})})).message,
              "Input polygon is invalid.");
}

TEST(EarClipping, VertexUpdate) {
    std::vector<PartitionVertex> v(4);
    const PointF64 points[] = {{0, 0}, {4, 0}, {1, 1}, {0, 4}};
    // Each vertex links to (i+3)%4 and (i+1)%4, so the four points form one cycle: a dart whose
    // reflex vertex is (1,1).
    for (size_t i = 0; i < 4; ++i) v[i] = {(i + 3) % 4, (i + 1) % 4, points[i], 0, true, false, false};
    ear_clipping_util::update_vertex(v, 0);
    EXPECT_TRUE(v[0].convex);
    EXPECT_FALSE(v[0].ear);  // (1, 1) lies inside (0, 4), (0, 0), (4, 0)
    EXPECT_NEAR(v[0].angle, 0, 1e-12);
    ear_clipping_util::update_vertex(v, 2);
    EXPECT_FALSE(v[2].convex);
    ear_clipping_util::update_vertex(v, 1);
    // Triangle (0,0), (4,0), (1,1) contains no other vertex, since (0,4) lies outside it, so
    // vertex 1 is an ear.
    EXPECT_TRUE(v[1].ear);
}

TEST(OptimalTriangulation, MinimalDiagonals) {
    // A convex quadrilateral: the shorter diagonal (4, -1)-(4, 5) wins over (0, 0)-(8, 0).
    const Polygon kite = poly({{0, 0}, {4, -1}, {8, 0}, {4, 5}});
    // The diagonal (4,-1)-(4,5) has length 6 against 8 for (0,0)-(8,0), so a minimum
    // total-diagonal triangulation puts both of its ends in each triangle.
    const auto triangles = triangles_of(triangulate_opt(kite));
    ASSERT_EQ(triangles.size(), 2u);
    for (const Polygon& t : triangles) {
        const bool uses_short_diagonal =
            std::find(t.points.begin(), t.points.end(), PointF64{4, -1}) != t.points.end() &&
            std::find(t.points.begin(), t.points.end(), PointF64{4, 5}) != t.points.end();
        EXPECT_TRUE(uses_short_diagonal);
    }
    expect_exact_cover(triangles_of(triangulate_opt(kComb)), {kComb});
    EXPECT_EQ(std::get<PartitionError>(triangulate_opt(kSquareHole)).message,
              "Input polygon cannot be a hole in optimal dp!");
    EXPECT_EQ(std::get<PartitionError>(triangulate_opt(poly({{0, 0}}))).message, "Input polygon is invalid.");
    // 2 triangles for the square plus 2 for the kite.
    EXPECT_EQ(triangles_of(triangulate_opt_vec({kSquare, kite})).size(), 4u);
}

TEST(RemoveHoles, SquareWithASquareHole) {
    const auto merged = std::get<std::vector<Polygon>>(remove_holes({kSquare, kSquareHole}));
    ASSERT_EQ(merged.size(), 1u);
    EXPECT_FALSE(merged[0].hole);
    // The outer ring, the hole ring, and the two bridge ends repeated once each to close the cut:
    // 4 + 4 + 2 = 10.
    EXPECT_EQ(merged[0].points.size(), 4u + 4u + 2u);
    const auto count = [&](PointF64 p) {
        return std::count(merged[0].points.begin(), merged[0].points.end(), p);
    };
    EXPECT_EQ(count({6, 6}), 2);  // the hole's rightmost point (the first of the two at x = 6)
    // (10,10) is the outer vertex the bridge reaches, so it also appears twice.
    EXPECT_EQ(count({10, 10}), 2);
    expect_exact_cover(triangles_of(triangulate_ec(merged[0])), {kSquare, kSquareHole});

    EXPECT_EQ(std::get<std::vector<Polygon>>(remove_holes({kSquare})), (std::vector<Polygon>{kSquare}));
    const Polygon far_hole = poly({{20, 20}, {20, 21}, {21, 21}, {21, 20}}, true);
    // A hole lying outside the solid has no visible outer vertex to bridge to.
    EXPECT_EQ(std::get<PartitionError>(remove_holes({kSquare, far_hole})).message,
              "No visible polypoint found. Cannot merge hole polygon with a non-hole polygon.");
}

TEST(MonotonePartition, CoversPolygonsWithHolesExactlyOnce) {
    for (const auto& region : {std::vector<Polygon>{kSquare, kSquareHole}, std::vector<Polygon>{kComb},
                               std::vector<Polygon>{kCombUpsideDown}, std::vector<Polygon>{kComb, kSmallHole},
                               std::vector<Polygon>{kSquare, kSquareHole, kLowHole}}) {
        const auto pieces = std::get<std::vector<Polygon>>(monotone_partition(region));
        for (const Polygon& piece : pieces) {
            // Every sweep piece must be accepted by the monotone triangulator, which fails only on
            // invalid or non-monotone input.
            EXPECT_FALSE(std::holds_alternative<PartitionError>(triangulate_mono(piece)))
                << piece.debug_text();
        }
        expect_exact_cover(triangles_of(triangulate_mono_vec(region)), region);
    }
    // The sweep reports invalid input with its own message, not the one used by the triangulators.
    EXPECT_EQ(std::get<PartitionError>(monotone_partition({kSquare, poly({{1, 1}, {2, 2}})})).message,
              "Some input polygon is invalid!");
}

TEST(MonotoneTriangulation, RejectsNonMonotonePolygons) {
    // The comb is monotone along x, but a horizontal line through a tooth crosses its boundary
    // more than twice, so this rejection shows monotonicity is required along y.
    EXPECT_EQ(std::get<PartitionError>(triangulate_mono(kComb)).message, "Input polygon is not monotone.");
    EXPECT_EQ(std::get<PartitionError>(triangulate_mono(poly({{0, 0}, {1, 0}}))).message,
              "Input polygon is invalid.");
    expect_exact_cover(triangles_of(triangulate_mono(kSquare)), {kSquare});
}

TEST(EdgeVec, SortedOperations) {
    EdgeVec edges;
    // Three vertical edges at x = 0, 5 and 9, tagged 1, 2 and 3.
    const ScanLineEdge a{{0, 10}, {0, 0}, 1}, b{{5, 10}, {5, 0}, 2}, c{{9, 10}, {9, 0}, 3};
    EXPECT_TRUE(edges.insert(c));
    EXPECT_TRUE(edges.insert(a));
    EXPECT_TRUE(edges.insert(b));
    EXPECT_FALSE(edges.insert(b));
    // Insertion keeps the edges ordered left to right whatever the insertion order, so position 1
    // holds b.
    EXPECT_EQ(edges.get(1)->index, 2u);
    // A degenerate edge at x = 6 falls after a and b, at position 2.
    EXPECT_EQ(edges.lower_bound({{6, 5}, {6, 5}, 0}), 2u);
    EXPECT_TRUE(edges.find(b).found);
    edges.remove(b);
    EXPECT_EQ(edges.size(), 2u);
    // After the removal only positions 0 and 1 exist, so get(2) is empty.
    EXPECT_FALSE(edges.get(2));
}

TEST(MonotoneUtil, AddDiagonalSplitsTheRing) {
    std::vector<MonotoneVertex> ring;
    for (size_t i = 0; i < 4; ++i) ring.push_back({kSquare.points[i], (i + 3) % 4, (i + 1) % 4});
    // The diagonal appends copies of vertices 0 and 2 at indices 4 and 5 and relinks next and
    // prev, cutting the square into two three-vertex cycles.
    add_diagonal(ring, 0, 2);
    ASSERT_EQ(ring.size(), 6u);
    const auto walk = [&](size_t from) {
        size_t steps = 1;
        for (size_t v = ring[from].next; v != from; v = ring[v].next) ++steps;
        return steps;
    };
    EXPECT_EQ(walk(0), 3u);
    EXPECT_EQ(walk(2), 3u);
    EXPECT_EQ(ring[4].point, ring[0].point);
    EXPECT_EQ(ring[5].point, ring[2].point);
}

}  // namespace
}  // namespace qv::clustering::polypartition
