#include <gtest/gtest.h>

#include <cmath>

#include "base/svg/svg_path_geometry.h"
#include "vec/svgdoc/path_data_parser.h"

namespace qv::svgdoc {
namespace {

Rect boundsOfPath(std::string_view d) {
    auto box = parsePathData(d).bounds();
    EXPECT_TRUE(box.has_value()) << d;
    return box.value_or(Rect{});
}

void expectRect(const Rect& actual, const Rect& expected, double tolerance = 1e-6) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.width, expected.width, tolerance);
    EXPECT_NEAR(actual.height, expected.height, tolerance);
}

TEST(PathDataTest, CommandFormsGiveTheExpectedExtent) {
    struct Case {
        const char* d;
        Rect box;
    };
    const Case cases[] = {
        {"M10 10 L20 10 L20 30 Z", {10, 10, 10, 20}},
        {"m10 10 l10 0 0 20z", {10, 10, 10, 20}},                 // implicit relative lineto
        {"M0,0H5V-5h-10v10", {-5, -5, 10, 10}},
        {"M1-2-3-4", {-3, -4, 4, 2}},                             // signs separate numbers
        {"M.5.5.5 1.5", {0.5, 0.5, 0, 1}},                         // dots separate numbers
        {"M0 0 1e1 0 1E+1 1e-0", {0, 0, 10, 1}},                   // exponents
        {"M0 0 C0 10 10 10 10 0", {0, 0, 10, 7.5}},                // cubic extremum
        {"M0 0 Q5 10 10 0 T20 0", {0, -5, 20, 10}},                // reflected quadratic
        {"M0 0 C0 10 10 10 10 0 S20 -10 20 0", {0, -7.5, 20, 15}},  // reflected cubic
        {"M0 0 L10 0 L10 10 oops L50 50", {0, 0, 10, 10}},         // a fault ends the path
        {"M0 0 L10 0 L10", {0, 0, 10, 0}},                         // a missing coordinate too
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.d);
        expectRect(boundsOfPath(c.d), c.box);
    }
}

TEST(PathDataTest, PathsMustStartWithMoveTo) {
    EXPECT_TRUE(parsePathData("L10 10").empty());
    EXPECT_TRUE(parsePathData("").empty());
}

TEST(PathDataTest, ArcsFollowFlagsAndScaleUpShortRadii) {
    // Half circles of radius 10 from (0,0) to (20,0): the sweep flag picks the side.
    expectRect(boundsOfPath("M0 0 A10 10 0 0 1 20 0"), {0, -10, 20, 10}, 1e-3);
    expectRect(boundsOfPath("M0 0 A10 10 0 0 0 20 0"), {0, 0, 20, 10}, 1e-3);
    // Radii too small for the chord are scaled up to make a half circle.
    expectRect(boundsOfPath("M0 0 A1 1 0 0 1 20 0"), {0, -10, 20, 10}, 1e-3);
    // Large clockwise arc of a radius-10 circle through (0,0) and (10,10): centre (10,0), three quarters.
    expectRect(boundsOfPath("M0 0 A10 10 0 1 1 10 10"), {0, -10, 20, 20}, 1e-3);
    // Flags written without separators.
    expectRect(boundsOfPath("M0 0a10 10 0 0120 0"), {0, -10, 20, 10}, 1e-3);
    // Zero radius draws a straight line; rotation of a circle changes nothing.
    expectRect(boundsOfPath("M0 0 A0 5 0 0 1 20 0"), {0, 0, 20, 0});
    expectRect(boundsOfPath("M0 0 A10 10 45 0 1 20 0"), {0, -10, 20, 10}, 1e-3);
}

TEST(PathDataTest, ArcPointsLieOnTheEllipse) {
    const PathData path = parsePathData("M0 0 A20 10 0 0 1 40 0");
    ASSERT_EQ(path.segments.size(), 3u);  // a half ellipse in two quarter pieces
    for (const auto& s : path.segments) {
        if (s.kind != PathSegment::Kind::cubicTo) continue;
        const Point p = s.points[2];  // centre (20,0), radii 20 and 10
        EXPECT_NEAR(std::pow((p.x - 20) / 20, 2) + std::pow(p.y / 10, 2), 1.0, 1e-9);
    }
}

TEST(TransformTest, ListsComposeLeftToRight) {
    struct Case {
        const char* text;
        Point in;
        Point out;
    };
    const Case cases[] = {
        {"translate(10 20)", {1, 1}, {11, 21}},
        {"translate(10)", {1, 1}, {11, 1}},
        {"scale(2)", {1, 3}, {2, 6}},
        {"scale(2,3)", {1, 1}, {2, 3}},
        {"translate(10,0) scale(2)", {1, 1}, {12, 2}},
        {"scale(2) translate(10,0)", {1, 1}, {22, 2}},
        {"rotate(90)", {1, 0}, {0, 1}},
        {"rotate(90 10 10)", {10, 0}, {20, 10}},
        {"matrix(1 0 0 1 5 6)", {0, 0}, {5, 6}},
        {"skewX(45)", {0, 1}, {1, 1}},
        {"skewY(45)", {1, 0}, {1, 1}},
        {" translate( 1 , 2 ) , scale(1)", {0, 0}, {1, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto t = SVGPathGeometry::parseTransformList(c.text);
        ASSERT_TRUE(t.has_value());
        const Point p = t->apply(c.in);
        EXPECT_NEAR(p.x, c.out.x, 1e-9);
        EXPECT_NEAR(p.y, c.out.y, 1e-9);
    }
}

TEST(TransformTest, MalformedListsAreRejected) {
    for (const char* text : {"translate(1 2", "rotate(1 2)", "wobble(3)", "scale()", "translate(1) x"}) {
        EXPECT_FALSE(SVGPathGeometry::parseTransformList(text).has_value()) << text;
    }
}

TEST(TransformTest, InverseUndoesTheTransform) {
    const Transform t = *SVGPathGeometry::parseTransformList("translate(3 4) rotate(30) scale(2 5)");
    const Point p = (*t.inverted() * t).apply({7, -2});
    EXPECT_NEAR(p.x, 7, 1e-9);
    EXPECT_NEAR(p.y, -2, 1e-9);
    EXPECT_FALSE(Transform::scale(0, 1).inverted().has_value());
}

}  // namespace
}  // namespace qv::svgdoc
