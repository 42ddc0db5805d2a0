#include <gtest/gtest.h>

#include <algorithm>

#include "base/geometry/cubic_bezier.h"
#include "base/geometry/plane.h"

namespace qv::geometry {
namespace {

TEST(AffineTransformTest, ComposesInnerFirstAndInvertsBack) {
    const AffineTransform move = AffineTransform::translate(10, 0);
    const AffineTransform turn = AffineTransform::rotate(90);
    // Rotating (1, 0) a quarter turn gives (0, 1); moving it then gives (10, 1).
    const Point p = (move * turn).apply({1, 0});
    EXPECT_NEAR(p.x, 10, 1e-12);
    EXPECT_NEAR(p.y, 1, 1e-12);
    EXPECT_EQ(turn.then(move), move * turn);

    const auto inverse = (move * turn).inverted();
    ASSERT_TRUE(inverse);
    const Point back = inverse->apply(p);
    EXPECT_NEAR(back.x, 1, 1e-12);
    EXPECT_NEAR(back.y, 0, 1e-12);
    EXPECT_FALSE(AffineTransform::scale(0, 1).inverted());
    EXPECT_DOUBLE_EQ(AffineTransform::scale(4, 9).meanScale(), 6);
}

TEST(CubicBezierTest, PointsDerivativesAndExtremes) {
    const CubicBezier<Point> arch{{0, 0}, {0, 10}, {10, 10}, {10, 0}};
    EXPECT_EQ(arch.at(0), (Point{0, 0}));
    EXPECT_EQ(arch.at(1), (Point{10, 0}));
    EXPECT_EQ(arch.at(0.5), (Point{5, 7.5}));
    EXPECT_EQ(arch.derivative(0), (Point{0, 30}));
    EXPECT_EQ(arch.derivative(0.5), (Point{15, 0}));
    EXPECT_EQ(arch.secondDerivative(0), (Point{60, -60}));

    // The top of the arch is its only extreme.
    const auto ts = arch.extremeParameters();
    ASSERT_EQ(ts.size(), 1u);
    EXPECT_DOUBLE_EQ(ts[0], 0.5);
    // A straight curve with evenly spread controls has no inner extreme.
    EXPECT_TRUE((CubicBezier<Point>{{0, 0}, {1, 1}, {2, 2}, {3, 3}}.extremeParameters().empty()));
}

}  // namespace
}  // namespace qv::geometry
