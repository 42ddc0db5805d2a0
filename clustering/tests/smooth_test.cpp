#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "clustering/numeric/bezier_fit.h"
#include "clustering/path/smooth.h"
#include "test_support.h"

namespace qv::clustering {
namespace {

using std::numbers::pi;
using PointsF = std::vector<PointF64>;

TEST(Angles, SignedAngleAndTurn) {
    EXPECT_DOUBLE_EQ(path::util::angle({0, -1}), -pi / 2);
    EXPECT_DOUBLE_EQ(path::util::angle({-1, 0.0}), pi);
    EXPECT_DOUBLE_EQ(path::util::angle({-1, -0.0}), -pi);
    EXPECT_DOUBLE_EQ(path::util::turn(0, pi / 2), pi / 2);  // right then down: clockwise on screen
    EXPECT_DOUBLE_EQ(path::util::turn(pi / 2, 0), -pi / 2);
    EXPECT_NEAR(path::util::turn(pi - 0.1, -pi + 0.1), 0.2, 1e-12);
}

TEST(Smooth, RectangleCornersAreKept) {
    const PathI32 rect(std::vector<PointI32>{{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}});
    const PathF64 out = rect.smooth(pi / 3, 8.0, 4.0, 10);
    EXPECT_EQ(out, rect.to_path_f64());
    EXPECT_STOPS_WITH(rect.smooth(pi / 3, 8.0, 4.0, 0), "assertion failed: max_iterations > 0");
    EXPECT_THROW(PathI32{}.smooth(pi / 3, 8.0, 4.0, 1), Failure);
}

TEST(Smooth, TurnEqualToTheThresholdIsACorner) {
    const PathI32 rect(std::vector<PointI32>{{0, 0}, {20, 0}, {20, 10}, {0, 10}, {0, 0}});
    EXPECT_EQ(rect.smooth(pi / 2, 8.0, 4.0, 3), rect.to_path_f64());
    // Just above a right angle nothing is a corner and the sides are split.
    EXPECT_GT(rect.smooth(pi / 2 + 1e-9, 8.0, 4.0, 1).len(), rect.len());
}

TEST(Subdivide, SplitRules) {
    // Open path: the middle segment is split and its midpoint pushed outward.
    const PathF64 open(PointsF{{0, 0}, {10, 0}, {20, 0}, {30, 0}});
    const auto collinear =
        SubdivideSmooth::subdivide_keep_corners(open, {false, false, false, false}, false, 8.0, 4.0);
    // The middle midpoint has no displacement (its outer points are symmetric) and stays put;
    // the end segments lean on the clamped neighbours and move outward along the line.
    EXPECT_EQ(collinear.path.path,
              (PointsF{{0, 0}, {4.375, 0}, {10, 0}, {15, 0}, {20, 0}, {25.625, 0}, {30, 0}}));
    EXPECT_FALSE(collinear.can_terminate);
    EXPECT_EQ(collinear.corners, (std::vector<bool>{false, false, false, false, false, false, false}));

    // A segment of exactly the segment length is not split.
    const PathF64 short_open(PointsF{{0, 0}, {4, 0}, {8, 0}});
    EXPECT_EQ(
        SubdivideSmooth::subdivide_keep_corners(short_open, {false, false, false}, false, 8.0, 4.0).path,
        short_open);

    // A segment whose neighbour is at least twice as long is left alone.
    const PathF64 uneven(PointsF{{0, 0}, {20, 0}, {20, 10}, {0, 0}});
    const auto pass = SubdivideSmooth::subdivide_keep_corners(uneven, {false, false, false}, true, 8.0, 1.0);
    EXPECT_EQ(pass.path.len(), 6u);  // only the 10-long side stays whole
    EXPECT_EQ(pass.path.path.back(), pass.path.path.front());

    // The pushed point moves away from the neighbours' midpoint by |u| / outset_ratio.
    const PathF64 bend(PointsF{{0, 0}, {10, 0}, {20, 10}});
    const auto bent = SubdivideSmooth::subdivide_keep_corners(bend, {false, false, false}, false, 8.0, 4.0);
    ASSERT_EQ(bent.path.len(), 5u);
    const PointF64 m = bent.path.path[1];
    // Segment (0,0)-(10,0): a = 0 (clamped), b = 2; u = (5,0) - (10,5) = (-5,-5).
    EXPECT_NEAR(m.x, 5 - 5 / 8.0, 1e-12);
    EXPECT_NEAR(m.y, -5 / 8.0, 1e-12);

    // Corners on both ends: never split.
    const auto cornered =
        SubdivideSmooth::subdivide_keep_corners(open, {true, true, true, true}, false, 8.0, 4.0);
    EXPECT_EQ(cornered.path, open);
    EXPECT_TRUE(cornered.can_terminate);
    EXPECT_THROW(SubdivideSmooth::subdivide_keep_corners(open, {false}, false, 8.0, 4.0), Failure);
    EXPECT_TRUE(SubdivideSmooth::subdivide_keep_corners(PathF64{}, {}, false, 8.0, 4.0).path.is_empty());
}

TEST(Splice, OpenEndsSignChangesAndAccumulatedTurn) {
    const PathF64 zigzag(PointsF{{0, 0}, {10, 0}, {20, 5}, {30, 0}, {40, 0}});
    EXPECT_EQ(SubdivideSmooth::find_splice_points(zigzag, false, pi),
              (std::vector<bool>{true, false, true, true, true}));

    // A clockwise square: every turn is +pi/2; a flag only where the sum reaches the threshold.
    const PathF64 square(PointsF{{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
    EXPECT_EQ(SubdivideSmooth::find_splice_points(square, true, 3 * pi / 4),
              (std::vector<bool>{false, true, false, true}));

    // A collinear point (turn +0) on a counter-clockwise path counts as a sign change.
    const PathF64 ccw(PointsF{{0, 0}, {0, 10}, {0, 20}, {10, 20}, {0, 0}});
    const auto ccw_flags = SubdivideSmooth::find_splice_points(ccw, true, 10.0);
    EXPECT_TRUE(ccw_flags[1]);
    EXPECT_TRUE(SubdivideSmooth::find_splice_points(PathF64{}, false, 1.0).empty());
}

TEST(BezierFit, ResamplesAndPinsEnds) {
    const PointsF line{{0, 0}, {25, 0}};
    const auto segments = SubdivideSmooth::fit_points_with_beziers(line, 10.0);
    ASSERT_EQ(segments.size(), 1u);
    EXPECT_EQ(segments[0].start, (PointF64{0, 0}));
    EXPECT_EQ(segments[0].end, (PointF64{25, 0}));
    EXPECT_NEAR(segments[0].control1.y, 0, 1e-9);

    const PointsF one{{3, 4}};
    const auto single = SubdivideSmooth::fit_points_with_beziers(one, 10.0);
    EXPECT_EQ(single, (std::vector<CubicBezier>{{PointF64{3, 4}, {3, 4}, {3, 4}, {3, 4}}}));
    EXPECT_THROW(SubdivideSmooth::fit_points_with_beziers(PointsF{}, 10.0), Failure);
    EXPECT_EQ(SubdivideSmooth::fit_points_with_bezier(one, 1.0), CubicBezier{});
}

TEST(BezierFit, FollowsAQuarterCircleWithinTheBound) {
    PointsF arc;
    for (int k = 0; k <= 40; ++k) {
        const double a = k * pi / 80;
        arc.push_back({100 * std::cos(a), 100 * std::sin(a)});
    }
    for (const double bound : {0.2, 1.0}) {
        const auto curves = numeric::fit_cubic_beziers(arc, bound);
        ASSERT_FALSE(curves.empty());
        EXPECT_EQ(curves.front().start, arc.front());
        EXPECT_EQ(curves.back().end, arc.back());
        for (size_t k = 1; k < curves.size(); ++k) EXPECT_EQ(curves[k - 1].end, curves[k].start);
        for (const auto& p : arc) {
            double best = 1e9;
            for (const auto& c : curves) {
                for (int s = 0; s <= 4000; ++s) best = std::min(best, (c.at(s / 4000.0) - p).norm());
            }
            EXPECT_LT(best, bound * 1.01);
        }
    }
    EXPECT_EQ(numeric::fit_cubic_beziers(arc, 1.0).size(), 1u);
    EXPECT_TRUE(numeric::fit_cubic_beziers(PointsF{{1, 1}}, 1.0).empty());
}

TEST(BezierFit, HonoursGivenEndTangents) {
    const PointsF points{{0, 0}, {5, 1}, {10, 0}};
    const auto curves = numeric::fit_cubic_beziers(points, 100.0, PointF64{0, 2}, PointF64{0, 3});
    ASSERT_EQ(curves.size(), 1u);
    const auto& c = curves.front();
    EXPECT_NEAR(c.control1.x, 0, 1e-12);  // along +y from the start
    EXPECT_GT(c.control1.y, 0);
    EXPECT_NEAR(c.control2.x, 10, 1e-12);  // along +y back from the end
    EXPECT_GT(c.control2.y, 0);
}

TEST(UncrossHandles, FoldedControlPolygon) {
    const CubicBezier plain{PointF64{0, 0}, {0, 1}, {3, 1}, {3, 0}};
    EXPECT_EQ(uncross_handles(plain), plain);
    const CubicBezier crossed{PointF64{0, 0}, {3, 1}, {0, 1}, {3, 0}};
    EXPECT_EQ(uncross_handles(crossed), (CubicBezier{PointF64{0, 0}, {1.5, 0.5}, {1.5, 0.5}, {3, 0}}));
}

}  // namespace
}  // namespace qv::clustering
