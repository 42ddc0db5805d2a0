/*
 * Tests the intermediate geometry types. RegionMask unions are placed on a shared bounding box,
 * FittedGeom polylines and cubic curves are turned into closed command lists, and MultiPath
 * discards sub-paths that have no commands.
 */
#include <gtest/gtest.h>

#include "tracer/ir/region.h"
#include "tracer/ir/vector.h"

namespace qv::tracer {
namespace {

RegionMask mask_from(const char* picture, int32_t x, int32_t y) {
    return RegionMask{BinaryImage::from_string(picture), x, y};
}

// a covers x 1..2 and y 1..2, and b sits at (-1, 2), so the union starts at (-1, 1) and is 4 by 2.
// b lands in column 0 of row 1, and a in columns 2 and 3; the area is 3 + 1 = 4.
TEST(RegionMask, UnionCoversAllMasksAtTheirPlaces) {
    const RegionMask a = mask_from("**\n*.\n", 1, 1);
    const RegionMask b = mask_from("*\n", -1, 2);
    const RegionMask u = RegionMask::union_of(a, b);
    EXPECT_EQ(u.x, -1);
    EXPECT_EQ(u.y, 1);
    ASSERT_EQ(u.image.width, 4u);
    ASSERT_EQ(u.image.height, 2u);
    EXPECT_EQ(u.image, BinaryImage::from_string("..**\n*.*.\n"));
    EXPECT_EQ(u.area(), 4u);

    // A union of no masks gives a 0 by 0 image at the origin fields, with no pixels.
    const RegionMask none = RegionMask::union_all({});
    EXPECT_EQ(none.image.width, 0u);
    EXPECT_EQ(none.image.height, 0u);
    EXPECT_EQ(none.area(), 0u);
}

TEST(FittedGeom, IntoClosedSubpath) {
    using P = PointF64;
    // The final point repeats the first one, so it produces no line_to; close() alone returns to
    // the start.
    const FittedGeom repeated{FittedGeom::Polyline{{P{0, 0}, P{2, 0}, P{2, 2}, P{0, 0}}}};
    EXPECT_EQ(repeated.into_closed_subpath().cmds,
              (std::vector<PathCmd>{PathCmd::move_to({0, 0}), PathCmd::line_to({2, 0}),
                                    PathCmd::line_to({2, 2}), PathCmd::close()}));
    // A polyline of a single point, or no curves at all, produces no commands at all.
    EXPECT_TRUE((FittedGeom{FittedGeom::Polyline{{P{1, 1}}}}.into_closed_subpath().cmds.empty()));
    EXPECT_TRUE(FittedGeom{FittedGeom::Curves{}}.into_closed_subpath().cmds.empty());

    // The first curve's start becomes the move_to, and each curve then adds a cubic_to of its
    // remaining three points.
    const FittedGeom curves{
        FittedGeom::Curves{{{P{0, 0}, P{1, 0}, P{2, 1}, P{2, 2}}, {P{2, 2}, P{1, 3}, P{0, 1}, P{0, 0}}}}};
    EXPECT_EQ(curves.into_closed_subpath().cmds,
              (std::vector<PathCmd>{PathCmd::move_to({0, 0}), PathCmd::cubic_to({1, 0}, {2, 1}, {2, 2}),
                                    PathCmd::cubic_to({1, 3}, {0, 1}, {0, 0}), PathCmd::close()}));
}

// push drops a sub-path with no commands, while one with a lone move_to is kept.
TEST(MultiPath, DropsEmptySubpaths) {
    MultiPath m;
    m.push(SubPath{});
    EXPECT_TRUE(m.is_empty());
    EXPECT_TRUE(m.subpaths.empty());
    m.push(SubPath{{PathCmd::move_to({0, 0})}});
    EXPECT_FALSE(m.is_empty());
}

}  // namespace
}  // namespace qv::tracer
