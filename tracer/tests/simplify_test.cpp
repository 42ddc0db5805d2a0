#include <gtest/gtest.h>

#include <numbers>

#include "tracer/mosaic/fit.h"
#include "tracer/simplify.h"

namespace qv::tracer {
namespace {

using P = PointF64;

// A straight cubic from a to b.
CubicBezier straight(P a, P b) {
    return {a, a + (b - a) * (1.0 / 3), a + (b - a) * (2.0 / 3), b};
}

// n straight cubics from a to b.
std::vector<CubicBezier> split_line(P a, P b, int n) {
    std::vector<CubicBezier> out;
    for (int i = 0; i < n; ++i)
        out.push_back(straight(a + (b - a) * (double(i) / n), a + (b - a) * (double(i + 1) / n)));
    return out;
}

TEST(CurveJunctionAngle, TangentsAndDegenerateCurves) {
    EXPECT_NEAR(curve_junction_angle(straight({0, 0}, {1, 0}), straight({1, 0}, {2, 0})), 0.0, 1e-12);
    EXPECT_NEAR(curve_junction_angle(straight({0, 0}, {1, 0}), straight({1, 0}, {1, 1})),
                std::numbers::pi / 2, 1e-12);
    const CubicBezier point{P{1, 1}, P{1, 1}, P{1, 1}, P{1, 1}};
    EXPECT_EQ(curve_junction_angle(point, straight({1, 1}, {2, 1})), std::numbers::pi);
}

TEST(SimplifyCurveRun, RefitsRunsBetweenCornersOnlyWhenShorter) {
    const double corner = std::numbers::pi / 3;
    // An L: two legs of three straight pieces each, a right angle between them.
    std::vector<CubicBezier> l = split_line({0, 0}, {30, 0}, 3);
    for (const CubicBezier& c : split_line({30, 0}, {30, 30}, 3)) l.push_back(c);
    const auto refit = simplify_curve_run(l, false, 0.5, corner);
    ASSERT_EQ(refit.size(), 2u);
    EXPECT_EQ(refit[0].start, (P{0, 0}));
    EXPECT_EQ(refit[0].end, (P{30, 0}));
    EXPECT_EQ(refit[1].end, (P{30, 30}));

    EXPECT_EQ(simplify_curve_run(l, false, 0.0, corner), l);  // no tolerance
    EXPECT_EQ(simplify_curve_run({l[0]}, false, 0.5, corner), (std::vector<CubicBezier>{l[0]}));

    // A run whose first curve is a single point has no start tangent and stays.
    std::vector<CubicBezier> dotted = split_line({0, 0}, {30, 0}, 3);
    dotted.insert(dotted.begin(), CubicBezier{P{0, 0}, P{0, 0}, P{0, 0}, P{0, 0}});
    const auto kept = simplify_curve_run(dotted, false, 0.5, 4.0);  // corner above pi: one run
    EXPECT_EQ(kept, dotted);
}

TEST(SimplifyCurveRun, ClosedOutlineStartsAtSharpestJoint) {
    // A closed triangle of six straight pieces, listed from the middle of its first side.
    std::vector<CubicBezier> tri = split_line({5, 0}, {10, 0}, 1);
    for (const auto& side :
         {split_line({10, 0}, {5, 8}, 2), split_line({5, 8}, {0, 0}, 2), split_line({0, 0}, {5, 0}, 1)})
        tri.insert(tri.end(), side.begin(), side.end());
    const auto out = simplify_curve_run(tri, true, 0.5, std::numbers::pi / 3);
    // Rotated to start at a corner, each side is one run refit as one curve; unrotated, the
    // first side would stay split at the list's start.
    ASSERT_EQ(out.size(), 3u);
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].end, out[(i + 1) % out.size()].start);
}

TEST(SegmentFitters, PixelPolygonAndSplineForms) {
    const std::vector<PointI32> two{{0, 0}, {3, 0}};
    const std::vector<PointI32> line{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}};
    const SplineSegmentFitter spline(std::numbers::pi / 3, 4.0, 10, std::numbers::pi / 4);

    EXPECT_EQ(PixelSegmentFitter().fit_open(line),
              (FittedGeom{FittedGeom::Polyline{{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}}}));
    EXPECT_EQ(PolygonSegmentFitter().fit_open(line), (FittedGeom{FittedGeom::Polyline{{{0, 0}, {5, 0}}}}));
    EXPECT_EQ(spline.fit_open(two), (FittedGeom{FittedGeom::Polyline{{{0, 0}, {3, 0}}}}));
    EXPECT_EQ(spline.fit_open(line), (FittedGeom{FittedGeom::Polyline{{{0, 0}, {5, 0}}}}));
    EXPECT_TRUE(
        std::holds_alternative<FittedGeom::Polyline>(spline.fit_ring({{0, 0}, {1, 0}, {1, 1}, {0, 0}}).geom));

    // A staircase arc: curves whose ends are pinned to the segment's end points.
    std::vector<PointI32> arc;
    for (int i = 0; i <= 12; ++i) {
        arc.push_back({i, int(std::lround(std::sqrt(144.0 - i * i)))});
    }
    std::vector<PointI32> lattice{arc[0]};
    for (size_t i = 1; i < arc.size(); ++i) {
        if (arc[i].y != lattice.back().y)
            lattice.push_back({lattice.back().x, arc[i].y});
        lattice.push_back(arc[i]);
    }
    const FittedGeom fitted = spline.fit_open(lattice);
    const auto* curves = std::get_if<FittedGeom::Curves>(&fitted.geom);
    ASSERT_NE(curves, nullptr);
    EXPECT_EQ(curves->curves.front().start, lattice.front().to_point_f64());
    EXPECT_EQ(curves->curves.back().end, lattice.back().to_point_f64());
}

}  // namespace
}  // namespace qv::tracer
