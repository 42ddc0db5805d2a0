#include <gtest/gtest.h>

#include "clustering/path/compound.h"
#include "clustering/path/paths.h"
#include "clustering/path/simplify.h"
#include "clustering/path/walker.h"
#include "test_support.h"

namespace qv::clustering {
namespace {

using Points = std::vector<PointI32>;

PathI32 walk(const char* picture, bool clockwise, PathSimplifyMode mode = PathSimplifyMode::None) {
    return PathI32::image_to_path(BinaryImage::from_string(picture), clockwise, mode);
}

TEST(Walker, YieldsCornersOnly) {
    struct Case {
        const char* picture;
        bool clockwise;
        Points expected;
    };
    const Case cases[] = {
        {"*\n", true, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}},
        {"*\n", false, {{0, 0}, {0, 1}, {1, 1}, {1, 0}, {0, 0}}},
        {"...\n.*.\n", true, {{1, 1}, {2, 1}, {2, 2}, {1, 2}, {1, 1}}},
        {"***.\n***.\n", true, {{0, 0}, {3, 0}, {3, 2}, {0, 2}, {0, 0}}},
        // An L: border pixels are walked as if surrounded by clear pixels.
        {"*.\n**\n", true, {{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}, {0, 2}, {0, 0}}},
        {"..\n..\n", true, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(walk(c.picture, c.clockwise).path, c.expected) << c.picture;
    }
}

TEST(Walker, OutlinesLongerThanAMillionStepsStillClose) {
    // A 600000 x 1 bar has an outline of 1.2 M lattice steps; the step guard grows
    // with the mask, so the trace of a large shape no longer aborts.
    BinaryImage bar = BinaryImage::new_w_h(600000, 1);
    for (auto& word : bar.pixels) word = ~0u;
    const PathI32 path = PathI32::image_to_path(bar, true, PathSimplifyMode::None);
    EXPECT_EQ(path.path, (Points{{0, 0}, {600000, 0}, {600000, 1}, {0, 1}, {0, 0}}));
    EXPECT_EQ(PathWalker::step_limit(bar), 4u * 600000 + 4);
}

TEST(Walker, DirectionTablesRejectBadCodes) {
    EXPECT_EQ(PathWalker::dir_vec(3), std::make_pair(1, 1));
    EXPECT_EQ(PathWalker::ahead_of({2, 2}, 7), (PointI32{1, 1}));
    EXPECT_EQ(PathWalker::side_vecs(6), (std::array<int32_t, 4>{-1, 0, -1, -1}));
    EXPECT_STOPS_WITH(PathWalker::dir_vec(8), "bad dir 8");
    EXPECT_STOPS_WITH(PathWalker::side_vecs(1), "bad dir 1");
}

TEST(Walker, CountsEdgeNeighbours) {
    const BinaryImage plus = BinaryImage::from_string(".*.\n***\n.*.\n");
    const PathWalker walker(plus, {1, 0}, true);
    EXPECT_EQ(walker.count_neighbours_for(1, 1), 4u);
    EXPECT_EQ(walker.count_neighbours_for(0, 0), 2u);
    EXPECT_EQ(walker.count_neighbours_for(-1, 1), 1u);
}

TEST(Simplify, RemoveStaircaseFollowsOrientation) {
    const PathI32 stairs(Points{{0, 0}, {1, 0}, {1, 1}, {2, 1}, {2, 2}});
    EXPECT_EQ(PathSimplify::remove_staircase(stairs, true).path, (Points{{0, 0}, {1, 0}, {2, 1}, {2, 2}}));
    EXPECT_EQ(PathSimplify::remove_staircase(stairs, false).path, (Points{{0, 0}, {1, 1}, {2, 2}}));
    // Collinear points next to a unit step go; points between long steps stay.
    const PathI32 line(Points{{0, 0}, {1, 0}, {2, 0}, {5, 0}, {5, 3}});
    EXPECT_EQ(PathSimplify::remove_staircase(line, true).path, (Points{{0, 0}, {5, 0}, {5, 3}}));
    EXPECT_TRUE(PathSimplify::remove_staircase(PathI32{}, true).is_empty());
}

TEST(Simplify, ConvexCornersSurviveTheStaircaseStep) {
    const PathI32 pixel = walk("*\n", true);
    EXPECT_EQ(PathSimplify::remove_staircase(pixel, true), pixel);
    // Chords of a unit square carry penalties below 1 and the closing chord (start to
    // start) has none, so penalty limiting leaves only the closing pair.
    EXPECT_EQ(PathSimplify::limit_penalties(pixel).path, (Points{{0, 0}, {0, 0}}));
    const PathI32 block = walk("**\n**\n", true);
    EXPECT_EQ(block.simplify(true), block);
    EXPECT_EQ(walk("**\n**\n", true, PathSimplifyMode::Polygon), block);
}

TEST(Simplify, LimitPenaltiesCutsAtTheThreshold) {
    EXPECT_EQ(PathSimplify::limit_penalties(PathI32(Points{{0, 0}, {1, 1}, {2, 2}, {7, 7}})).path,
              (Points{{0, 0}, {7, 7}}));
    // Chord of length 4: a point at distance 1 has penalty exactly 1 and is kept.
    EXPECT_DOUBLE_EQ(PathSimplify::evaluate_penalty({0, 0}, {4, 0}, {2, 1}), 1.0);
    EXPECT_EQ(PathSimplify::limit_penalties(PathI32(Points{{0, 0}, {2, 1}, {4, 0}})).path,
              (Points{{0, 0}, {2, 1}, {4, 0}}));
    EXPECT_EQ(PathSimplify::limit_penalties(PathI32(Points{{0, 0}, {2, 1}, {5, 0}})).path,
              (Points{{0, 0}, {2, 1}, {5, 0}}));
    EXPECT_EQ(PathSimplify::limit_penalties(PathI32(Points{{0, 0}, {1, 1}, {3, 0}})).path,
              (Points{{0, 0}, {3, 0}}));  // 3 * h^2 / 4 = 0.75 with h = 1
}

TEST(Simplify, DiagonalEdgeBecomesOneChord) {
    const PathI32 path = walk(
        "*...\n"
        "**..\n"
        "***.\n"
        "****\n",
        true, PathSimplifyMode::Polygon);
    EXPECT_EQ(path.path, (Points{{0, 0}, {4, 4}, {0, 4}, {0, 0}}));
}

TEST(Reduce, KeepsExtremesAndDropsTinyShapes) {
    const PathI32 square(Points{{0, 0}, {2, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}});
    const auto reduced = square.reduce(1.0);
    ASSERT_TRUE(reduced);
    // The runs between the extremes meet at their shared end points, each written once.
    EXPECT_EQ(reduced->path, (Points{{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}}));
    EXPECT_FALSE(square.reduce(5.0));
    EXPECT_STOPS_WITH(PathI32(Points{{0, 0}, {1, 0}}).reduce(1.0),
                      "assertion failed: self.path[0] == self.path[self.path.len() - 1]");

    const PathF64 zero_tolerance(std::vector<PointF64>{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 0}});
    EXPECT_EQ(zero_tolerance.reduce(0)->path,
              (std::vector<PointF64>{{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 0}}));
}

TEST(CompoundPath, HolesReduceAndSplinesUnsupported) {
    CompoundPath compound;
    compound.add_path_i32(PathI32(Points{{0, 0}, {9, 0}, {9, 9}, {0, 9}, {0, 0}}));
    compound.add_path_i32(PathI32(Points{{1, 1}, {1, 2}, {2, 2}, {1, 1}}));
    compound.add_path_f64(PathF64(std::vector<PointF64>{{3, 3}, {3, 6}, {6, 6}, {3, 3}}));
    const CompoundPath reduced = compound.reduce(2.0);
    ASSERT_EQ(reduced.paths.size(), 2u);  // the 1 x 1 hole is below the tolerance
    EXPECT_EQ(reduced.paths[1].index(), 1u);

    CompoundPath other;
    other.add_spline(Spline(PointF64{0, 0}));
    EXPECT_STOPS_WITH(other.reduce(1.0), "unimplemented!()");
    EXPECT_STOPS_WITH(other.smooth(1.0, 8.0, 4.0), "unimplemented!()");
    compound.append(std::move(other));
    EXPECT_EQ(compound.paths.size(), 4u);
    compound.remove_holes();
    EXPECT_EQ(compound.paths.size(), 1u);
    CompoundPath empty;
    empty.remove_holes();
    EXPECT_TRUE(empty.paths.empty());
}

}  // namespace
}  // namespace qv::clustering
