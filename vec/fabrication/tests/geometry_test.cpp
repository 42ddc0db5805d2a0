/*
 * Checks the shape geometry: stroke expansion into filled outlines, welding of same-colour shapes,
 * knockout of covered areas, refitting of flattened outlines, clipping to a region, and polygon
 * offset, boolean and group union. Shapes are built from rectangle paths and four-cubic circles
 * and given a nonzero fill by the filled helper. Areas are measured by flattening at a tolerance
 * of 0.01 and summing contour areas, so expected values are checked within small tolerances. Each
 * test compares counts, areas, bounds or exact paths against values worked out by hand in the
 * comments next to them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "vec/fabrication/curve_geometry.h"
#include "vec/fabrication/shape_booleans.h"
#include "vec/fabrication/stroke_expansion.h"

namespace qv::fabrication {
namespace {

// A closed axis-aligned rectangle with its corners in the order of the path.
FabPath rect_path(double x, double y, double w, double h) {
    return {Move{{x, y}}, Line{{x + w, y}}, Line{{x + w, y + h}}, Line{{x, y + h}}, Close{}};
}

// The shape has a nonzero fill and no stroke.
FabShape filled(FabPath path, RGB color = {255, 0, 0}, double opacity = 1) {
    FabShape s;
    s.path = std::move(path);
    s.fill = FabFill{color, opacity, FillRule::nonzero};
    return s;
}

double area_of(const FabPath& path) { return geometry_contours_area(geometry_flatten_path(path, 0.01)); }

FabPath circle_path(double cx, double cy, double r) {
    // 0.5522847498 is the usual factor for a quarter circle drawn as one cubic; the four arcs
    // start and end at (cx + r, cy).
    const double k = 0.5522847498 * r;
    return {Move{{cx + r, cy}},
            Cubic{{cx + r, cy + k}, {cx + k, cy + r}, {cx, cy + r}},
            Cubic{{cx - k, cy + r}, {cx - r, cy + k}, {cx - r, cy}},
            Cubic{{cx - r, cy - k}, {cx - k, cy - r}, {cx, cy - r}},
            Cubic{{cx + k, cy - r}, {cx + r, cy - k}, {cx + r, cy}},
            Close{}};
}

TEST(StrokeExpansion, LineOutlineHasTheAreaAndBoundsTheCapsImply) {
    struct Case {
        LineCap cap;
        double area;
        Box box;
    };
    // Width 10 over a length of 100: butt caps give 100 × 10, square caps add 5 at each end (110 ×
    // 10), and round caps add two half discs of radius 5, 25π.
    const double round_area = 100 * 10 + std::numbers::pi * 25;
    const Case cases[] = {
        {LineCap::butt, 1000, {0, -5, 100, 5}},
        {LineCap::square, 1100, {-5, -5, 105, 5}},
        {LineCap::round, round_area, {-5, -5, 105, 5}},
    };
    for (const auto& c : cases) {
        FabShape line;
        line.element_id = "logo";
        line.layer_id = "ink";
        line.path = {Move{{0, 0}}, Line{{100, 0}}};
        line.stroke = FabStroke{{0, 0, 255}, 0.5, 10, 4, 0, {}, c.cap, LineJoin::miter};
        const ShapeList out = geometry_expand_strokes({line});
        // The outline replaces the stroke: one shape, filled with the stroke's colour and opacity,
        // with "-stroke" added to its id and the same layer.
        ASSERT_EQ(out.size(), 1u);
        EXPECT_FALSE(out[0].stroke);
        EXPECT_EQ(out[0].fill->color, (RGB{0, 0, 255}));
        EXPECT_EQ(out[0].fill->opacity, 0.5);
        EXPECT_EQ(out[0].element_id, "logo-stroke");
        EXPECT_EQ(out[0].layer_id, "ink");
        // The tolerance is 0.5 % of the area, to allow for flattening the round caps.
        EXPECT_NEAR(area_of(out[0].path), c.area, c.area * 0.005);
        const Box b = *path_bounds(out[0].path);
        EXPECT_NEAR(b.x0, c.box.x0, 0.2);
        EXPECT_NEAR(b.y0, c.box.y0, 0.2);
        EXPECT_NEAR(b.x1, c.box.x1, 0.2);
        EXPECT_NEAR(b.y1, c.box.y1, 0.2);
    }
}

TEST(StrokeExpansion, DashesJoinsAndMiterLimit) {
    FabShape line;
    line.path = {Move{{0, 0}}, Line{{100, 0}}};
    line.stroke = FabStroke{{0, 0, 0}, 1, 10, 4, 0, {10, 5}, LineCap::butt, LineJoin::miter};
    // Dashes 10 long with gaps of 5 begin at 0, 15, 30 and on up to 90, so there are seven, and
    // the last ends exactly at 100.
    const ShapeList dashed = geometry_expand_strokes({line});
    ASSERT_EQ(dashed.size(), 1u);
    const ContourList dashes = geometry_flatten_path(dashed[0].path, 0.01);
    EXPECT_EQ(dashes.size(), 7u);
    EXPECT_NEAR(geometry_contours_area(dashes), 7 * 10 * 10, 1);
    EXPECT_NEAR(path_bounds(dashed[0].path)->x1, 100, 1e-6);

    // a right-angle corner: the two arms overlap in a 5 by 5 square; the miter fills the
    // outer square, a bevel half of it, a round join a quarter circle
    auto corner_area = [](LineJoin join, double limit) {
        FabShape s;
        s.path = {Move{{0, 0}}, Line{{50, 0}}, Line{{50, 50}}};
        s.stroke = FabStroke{{0, 0, 0}, 1, 10, limit, 0, {}, LineCap::butt, join};
        return area_of(geometry_expand_strokes({s})[0].path);
    };
    // The butt-capped arms cover 500 + 500 − 25 = 975 before any join is added.
    EXPECT_NEAR(corner_area(LineJoin::miter, 4), 975 + 25, 1);
    EXPECT_NEAR(corner_area(LineJoin::miter, 1.2), 975 + 12.5, 1);  // sqrt 2 exceeds the limit
    EXPECT_NEAR(corner_area(LineJoin::bevel, 4), 975 + 12.5, 1);
    EXPECT_NEAR(corner_area(LineJoin::round, 4), 975 + std::numbers::pi * 25 / 4, 1);
}

TEST(StrokeExpansion, KeepsPaintedStacking) {
    // A stroke 4 wide sits 2 to either side of the 10-square's edge, so its outline is a ring of
    // 14² − 6² = 160.
    FabShape s = filled(rect_path(0, 0, 10, 10));
    s.element_id = "box";
    s.stroke = FabStroke{{0, 0, 255}, 1, 4, 4, 0, {}, LineCap::butt, LineJoin::miter};
    ShapeList out = geometry_expand_strokes({s});
    ASSERT_EQ(out.size(), 2u);
    // The fill stays first and the stroke's outline follows above it.
    EXPECT_EQ(out[0].element_id, "box");
    EXPECT_EQ(out[1].element_id, "box-stroke");
    EXPECT_NEAR(area_of(out[1].path), 14 * 14 - 6 * 6, 0.5);

    s.paint_order = PaintOrder::stroke_then_fill;
    out = geometry_expand_strokes({s});
    EXPECT_EQ(out[0].element_id, "box-stroke");

    FabShape empty;
    empty.path = {Move{{3, 3}}};
    empty.stroke = FabStroke{};
    // A lone moveto has no length to stroke and no fill, so nothing is left.
    EXPECT_TRUE(geometry_expand_strokes({empty}).empty());
}

TEST(Weld, OverlappingSameColourShapesBecomeOne) {
    // Overlapping same-colour squares unite to 100 + 100 − 25 = 175, written with the even-odd
    // rule.
    ShapeList out = geometry_weld_same_color({filled(rect_path(0, 0, 10, 10)), filled(rect_path(5, 5, 10, 10))});
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].fill->rule, FillRule::evenodd);
    EXPECT_NEAR(area_of(out[0].path), 175, 0.01);

    out = geometry_weld_same_color({filled(rect_path(0, 0, 10, 10)), filled(rect_path(10, 0, 10, 10))});
    EXPECT_EQ(out.size(), 2u) << "touching along an edge is no overlap";

    // Shapes with another opacity, or with a stroke, are not welded even when they overlap.
    FabShape faint = filled(rect_path(5, 5, 10, 10), {255, 0, 0}, 0.5);
    EXPECT_EQ(geometry_weld_same_color({filled(rect_path(0, 0, 10, 10)), faint}).size(), 2u);
    FabShape stroked = filled(rect_path(5, 5, 10, 10));
    stroked.stroke = FabStroke{};
    EXPECT_EQ(geometry_weld_same_color({filled(rect_path(0, 0, 10, 10)), stroked}).size(), 2u);
}

TEST(Weld, ShapeOfAnotherColourBetweenBlocks) {
    const FabShape a = filled(rect_path(0, 0, 10, 10));
    FabShape b = filled(rect_path(12, 0, 10, 10), {0, 0, 255});
    const FabShape c = filled(rect_path(8, 0, 10, 10));
    // a and c overlap, but the blue b lies between them in stacking order and overlaps c, so no
    // weld happens; without b the two merge.
    EXPECT_EQ(geometry_weld_same_color({a, b, c}).size(), 3u);
    EXPECT_EQ(geometry_weld_same_color({a, c}).size(), 1u);
}

TEST(Knockout, RemovesExactlyTheCoveredArea) {
    // The blue square covers x 5 to 10 of the lower one, leaving a 5 by 10 strip.
    ShapeList out = geometry_knockout_overlaps({filled(rect_path(0, 0, 10, 10)), filled(rect_path(5, 0, 10, 10), {0, 0, 255})});
    ASSERT_EQ(out.size(), 2u);
    EXPECT_NEAR(area_of(out[0].path), 50, 0.01);
    const Box b = *path_bounds(out[0].path);
    EXPECT_NEAR(b.x1, 5, 1e-6);

    // Where two covers overlap, the lower shape is cut all the same: no second layer under both.
    out = geometry_knockout_overlaps({filled(rect_path(0, 0, 30, 10)), filled(rect_path(0, 0, 20, 10), {1, 1, 1}),
                                      filled(rect_path(10, 0, 20, 10), {2, 2, 2})});
    ASSERT_EQ(out.size(), 2u) << "the bottom shape is covered in full";
    EXPECT_NEAR(area_of(out[0].path), 100, 0.01) << "the middle shape loses only what the top one covers";
    // A bottom that is 40 wide keeps only x 30 to 40.
    out = geometry_knockout_overlaps({filled(rect_path(0, 0, 40, 10)), filled(rect_path(0, 0, 20, 10), {1, 1, 1}),
                                      filled(rect_path(10, 0, 20, 10), {2, 2, 2})});
    EXPECT_NEAR(area_of(out[0].path), 100, 0.01);
    EXPECT_NEAR(path_bounds(out[0].path)->x0, 30, 1e-6);

    // A cover with a hole (even-odd) still lets the lower shape show through the hole.
    FabPath ring = rect_path(0, 0, 20, 20);
    const FabPath hole = rect_path(5, 5, 10, 10);
    ring.insert(ring.end(), hole.begin(), hole.end());
    FabShape ringShape = filled(ring, {1, 1, 1});
    ringShape.fill->rule = FillRule::evenodd;
    // The bottom square shows only through the ring's 10 by 10 hole, and the top strip at x 15 to
    // 20 misses that hole.
    out = geometry_knockout_overlaps({filled(rect_path(0, 0, 20, 20)), ringShape, filled(rect_path(15, 0, 5, 20), {2, 2, 2})});
    EXPECT_NEAR(area_of(out[0].path), 100, 0.01);

    // Hundreds of covers, overlapping in pairs, unite by regions and still cut their overlaps:
    // each pair covers 1.5 of every 2 units of the strip below them.
    ShapeList strip{filled(rect_path(0, 0, 300, 10))};
    // The two rectangles of a pair cover x 2p to 2p + 1.5, leaving 0.5 by 10 per pair, 750 in all;
    // their red channels 1 and 2 keep the pair's colours apart.
    for (int pair = 0; pair < 150; ++pair) {
        const auto shade = static_cast<std::uint8_t>(pair % 200);
        strip.push_back(filled(rect_path(2 * pair, 0, 1, 10), {1, shade, 1}));
        strip.push_back(filled(rect_path(2 * pair + 0.5, 0, 1, 10), {2, shade, 2}));
    }
    out = geometry_knockout_overlaps(strip);
    EXPECT_NEAR(area_of(out[0].path), 150 * 0.5 * 10, 0.1);
}

TEST(Knockout, CoveredShapesAndSeeThroughCovers) {
    FabShape lower = filled(rect_path(2, 2, 5, 5));
    const FabShape cover = filled(rect_path(0, 0, 10, 10), {0, 0, 255});
    // A fill-only shape that is covered entirely is dropped.
    EXPECT_EQ(geometry_knockout_overlaps({lower, cover}).size(), 1u);
    lower.stroke = FabStroke{};
    ShapeList out = geometry_knockout_overlaps({lower, cover});
    ASSERT_EQ(out.size(), 2u);
    // A covered shape that has a stroke is kept with its fill removed.
    EXPECT_FALSE(out[0].fill);
    EXPECT_TRUE(out[0].stroke);

    const FabShape circle = filled(circle_path(0, 0, 5));
    out = geometry_knockout_overlaps({circle, filled(rect_path(-5, -5, 10, 10), {0, 0, 255}, 0.9)});
    // The path must stay exactly equal, so an uncut shape is not flattened.
    EXPECT_EQ(out[0].path, circle.path) << "a see-through cover cuts nothing";
    out = geometry_knockout_overlaps({circle, filled(rect_path(5.05, -5, 3, 10), {0, 0, 255})});
    EXPECT_EQ(out[0].path, circle.path) << "a cover that only grazes leaves the curves untouched";
}

TEST(OffsetShapes, CornersStayAndSmoothRunsAreFitted) {
    // The square is flattened and simplified, then refitted: a moveto, three lines and a close
    // that draws the fourth side.
    FabPath square = geometry_offset_shapes(polygon_boolean(BooleanOp::simplify,
                                                            geometry_flatten_path(rect_path(0, 0, 10, 10), 0.05), {},
                                                            FillRule::evenodd));
    size_t lines = 0;
    for (const auto& e : square) lines += std::holds_alternative<Line>(e);
    EXPECT_EQ(lines, 3u);
    EXPECT_EQ(square.size(), 5u);

    const ContourList flat = geometry_flatten_path(circle_path(0, 0, 20), 0.05);
    // The flattened circle is refitted as cubics only, within 12 of its true area of 400π ≈
    // 1256.6.
    const FabPath smooth = geometry_offset_shapes({PolygonShape{flat}});
    size_t cubics = 0;
    for (const auto& e : smooth) cubics += std::holds_alternative<Cubic>(e);
    EXPECT_GE(cubics, 2u);
    EXPECT_EQ(cubics + 2, smooth.size()) << "move, cubics, close";
    EXPECT_NEAR(area_of(smooth), std::numbers::pi * 400, 12);
}

TEST(RegionTransform, KeepsInsideOrOutsideOfTheClip) {
    const ContourList clip{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}};
    FabShape inner = filled(rect_path(2, 2, 4, 4));
    inner.stroke = FabStroke{};
    // Difference with the enclosing clip removes the inner square; intersection keeps its 4 by 4
    // area and drops its stroke.
    EXPECT_TRUE(geometry_region_transform({inner}, clip, OverlayRule::difference).empty());
    ShapeList kept = geometry_region_transform({inner}, clip, OverlayRule::intersection);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_FALSE(kept[0].stroke);
    EXPECT_NEAR(area_of(kept[0].path), 16, 0.01);

    kept = geometry_region_transform({filled(rect_path(5, 5, 10, 10))}, clip, OverlayRule::difference);
    // The square from 5 to 15 loses its 5 by 5 overlap with the clip: 100 − 25 = 75.
    EXPECT_NEAR(area_of(kept[0].path), 75, 0.01);
    const FabShape sliver = filled({Move{{0, 0}}, Line{{0.01, 0}}, Line{{0.01, 0.01}}, Close{}});
    // A sliver of area 0.00005 is discarded rather than kept.
    EXPECT_TRUE(geometry_region_transform({sliver}, clip, OverlayRule::intersection).empty());
}

TEST(PolygonOffset, GrowsShrinksAndKeepsTinyDistances) {
    const PolygonSet square{PolygonShape{{{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}}};
    // Growing by 1 adds the perimeter 40 × 1 and rounded corners adding up to one unit circle, π;
    // shrinking by 1 leaves 8 × 8.
    EXPECT_NEAR(geometry_polygon_area(polygon_offset(square, 1)), 100 + 40 + std::numbers::pi, 0.1);
    EXPECT_NEAR(geometry_polygon_area(polygon_offset(square, -1)), 64, 0.1);
    // A distance of 5e-7 returns the contours unchanged.
    EXPECT_EQ(polygon_offset(square, 0.0000005)[0].contours, square[0].contours);
}

// Four corners with no repeated closing point.
Contour square_contour(double x, double y, double side) {
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

TEST(PolygonBoolean, NestsHolesInTheirOwnOuterAndIslandsAsShapesOfTheirOwn) {
    // a ring holding an island that has a hole of its own, and a plain square beside them
    const ContourList contours{square_contour(0, 0, 100), square_contour(10, 10, 80), square_contour(20, 20, 60),
                               square_contour(30, 30, 40), square_contour(200, 0, 10)};
    // Even-odd simplification makes three shapes: the 100-square with its 80 hole, the 60 island
    // with its 40 hole, and the separate 10-square.
    const PolygonSet set = polygon_boolean(BooleanOp::simplify, contours, {}, FillRule::evenodd);
    ASSERT_EQ(set.size(), 3u);
    std::vector<std::pair<double, std::vector<double>>> shapes;  // outer area, hole areas, rounded
    for (const auto& shape : set) {
        std::vector<double> holes;
        for (std::size_t i = 1; i < shape.contours.size(); ++i) holes.push_back(std::round(contour_area(shape.contours[i])));
        shapes.emplace_back(std::round(contour_area(shape.contours.front())), holes);
    }
    std::sort(shapes.begin(), shapes.end());
    EXPECT_EQ(shapes[0], (std::pair<double, std::vector<double>>{100, {}}));
    EXPECT_EQ(shapes[1], (std::pair<double, std::vector<double>>{3600, {1600}}));
    EXPECT_EQ(shapes[2], (std::pair<double, std::vector<double>>{10000, {6400}}));
    // 10000 − 6400 = 3600 and 3600 − 1600 = 2000, plus the 100 of the small square.
    EXPECT_NEAR(geometry_polygon_area(set), 100 + 2000 + 3600, 1e-3);
}

TEST(PolygonUnion, ManyGroupsUniteByRegionsToTheSameArea) {
    // a grid of squares sharing their edges, every other one with a hole, and islands in the holes:
    // far more contours than one union takes, so the regions are united and then merged
    std::vector<ContourList> groups;
    double expected = 0;
    for (int row = 0; row < 30; ++row)
        for (int column = 0; column < 30; ++column) {
            // Odd cells add 100 − 36 + 4 (square, hole, island), and even cells add 100.
            const double x = column * 10, y = row * 10;
            if ((row + column) % 2) {
                groups.push_back({square_contour(x, y, 10), square_contour(x + 2, y + 2, 6)});
                groups.push_back({square_contour(x + 4, y + 4, 2)});
                expected += 100 - 36 + 4;
            } else {
                groups.push_back({square_contour(x, y, 10)});
                expected += 100;
            }
        }
    const PolygonSet united = polygon_unite_groups(groups);
    EXPECT_NEAR(geometry_polygon_area(united), expected, 1e-3);
    std::size_t holes = 0;
    for (const auto& shape : united) holes += shape.contours.size() - 1;
    // All 450 holes belong to the single outline of the grid, whose cells unite along their shared
    // edges.
    EXPECT_EQ(holes, 450u);
    EXPECT_EQ(united.size(), 451u) << "the grid's outline and one island in each hole";

    // a few groups unite exactly as one even-odd union of all their contours
    const std::vector<ContourList> few{{square_contour(0, 0, 10)}, {square_contour(5, 5, 10)}};
    EXPECT_EQ(polygon_unite_groups(few)[0].contours,
              polygon_boolean(BooleanOp::unite, {square_contour(0, 0, 10), square_contour(5, 5, 10)}, {},
                              FillRule::evenodd)[0]
                  .contours);
}

}  // namespace
}  // namespace qv::fabrication
