/*
 * Checks how a binary image is split into connected clusters and how clusters are outlined.
 * BinaryImage::to_clusters returns the clusters with their points and bounding rects, plus an
 * overall rect. Cluster's static helpers turn a mask into an outer path followed by its holes,
 * into a compound path shifted to a position, or into splines. break_cluster splits one cluster at
 * a joint. Rects are left, top, exclusive right and exclusive bottom, and outline vertices lie on
 * pixel corners.
 */
#include <gtest/gtest.h>

#include <numbers>

#include "clustering/clusters.h"
#include "test_support.h"

namespace qv::clustering {
namespace {

using clusters::Cluster;
using Points = std::vector<PointI32>;
using std::numbers::pi;

// With no set pixel there are no clusters, and the overall rect stays default.
TEST(ToClusters, EmptyImageHasNoClusters) {
    const auto result = BinaryImage::new_w_h(4, 3).to_clusters(false);
    EXPECT_TRUE(result.clusters.empty());
    EXPECT_EQ(result.rect, BoundingRect{});
}

TEST(ToClusters, ArmsOfAUJoinInOrder) {
    const auto result = BinaryImage::from_string("*.*\n*.*\n***\n").to_clusters(false);
    ASSERT_EQ(result.clusters.size(), 1u);
    // The smaller right arm is moved behind the left one when the bottom row joins them.
    EXPECT_EQ(result.clusters[0].points, (Points{{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 0}, {2, 1}, {2, 2}}));
    // Pixels 0..2 in both directions give the rect 0, 0, 3, 3, since right and bottom are
    // exclusive.
    EXPECT_EQ(result.clusters[0].rect, (BoundingRect{0, 0, 3, 3}));
    EXPECT_EQ(result.rect, (BoundingRect{0, 0, 3, 3}));
}

// Pixels that touch only at a corner form separate clusters unless diagonal contact is enabled; in
// the last case two corner contacts chain three pixels into one.
TEST(ToClusters, CornerContact) {
    struct Case {
        const char* picture;
        bool diagonal;
        size_t count;
    };
    const Case cases[] = {
        {"*.\n.*\n", false, 2},  {"*.\n.*\n", true, 1},  // backslash: upper-left test
        {".*\n*.\n", false, 2},  {".*\n*.\n", true, 1},  // slash: joined at the clear pixel
        {"*.*\n.*.\n", true, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(BinaryImage::from_string(c.picture).to_clusters(c.diagonal).clusters.size(), c.count)
            << c.picture << " diagonal " << c.diagonal;
    }
}

TEST(ToClusters, ClustersFollowTheirSlots) {
    const auto result = BinaryImage::from_string(
                            "**.\n"
                            "..*\n"
                            ".**\n"
                            "*..\n")
                            .to_clusters(false);
    // Without diagonal contact, (1, 0) and (2, 1) touch only at a corner, as do (1, 2) and (0, 3),
    // so the picture falls into three clusters.
    ASSERT_EQ(result.clusters.size(), 3u);
    EXPECT_EQ(result.clusters[0].points, (Points{{0, 0}, {1, 0}}));
    // Equal sizes: the left region is absorbed by the upper one.
    EXPECT_EQ(result.clusters[1].points, (Points{{2, 1}, {1, 2}, {2, 2}}));
    EXPECT_EQ(result.clusters[2].points, (Points{{0, 3}}));
}

// 65536 × 65537 is 2^32 + 65536 pixels, too many to number in 32 bits.
TEST(ToClusters, RefusesImagesBeyond32BitLabels) {
    BinaryImage huge;  // the check comes before any pixel is read
    huge.width = 65536;
    huge.height = 65537;
    EXPECT_STOPS_WITH(huge.to_clusters(false), "image of 65536x65537 is too large to cluster");
}

TEST(Outlines, RingHasAnOuterPathAndAHole) {
    const BinaryImage ring = BinaryImage::from_string("***\n*.*\n***\n");
    const auto paths = Cluster::image_to_paths(ring, PathSimplifyMode::None);
    ASSERT_EQ(paths.size(), 2u);
    // Vertices lie on pixel corners, so the 3 × 3 ring's outer path reaches 3 and the hole is the
    // unit square from 1 to 2, traced in the opposite turning direction.
    EXPECT_EQ(paths[0].path, (Points{{0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 0}}));
    EXPECT_EQ(paths[1].path, (Points{{1, 1}, {1, 2}, {2, 2}, {2, 1}, {1, 1}}));

    const BinaryImage c_shape = BinaryImage::from_string("***\n*..\n***\n");
    // The gap in the C opens onto the image edge, so it is not a hole and only the outer path
    // remains.
    EXPECT_EQ(Cluster::image_to_paths(c_shape, PathSimplifyMode::None).size(), 1u);
}

// The holes follow the outer outline in the order the parts of the mask's negative are
// found, however the parts that reach the edge grow and merge around them.
TEST(Outlines, HolesFollowInTheOrderOfTheNegativesParts) {
    // Three drawn masks with several holes each come first; 40 random masks are added below.
    std::vector<BinaryImage> masks = {
        BinaryImage::from_string("*******\n*.*.*.*\n*.*.*.*\n*.....*\n*******\n"),
        BinaryImage::from_string("........\n.******.\n.*..*.*.\n.*.**.*.\n.*....*.\n.******.\n........\n"),
        BinaryImage::from_string("*****.\n*.*.*.\n*****.\n..*...\n*****.\n*...*.\n*****.\n"),
    };
    uint32_t state = 777;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int k = 0; k < 40; ++k) {
        // Random sizes run from 5 to 34 pixels per side, and each pixel is set with a 70% chance.
        BinaryImage noisy = BinaryImage::new_w_h(5 + next() % 30, 5 + next() % 30);
        for (size_t y = 0; y < noisy.height; ++y)
            for (size_t x = 0; x < noisy.width; ++x) noisy.set_pixel(x, y, next() % 100 < 70);
        masks.push_back(noisy);
    }
    size_t compared = 0;
    for (const BinaryImage& mask : masks) {
        std::vector<PathI32> holes, paths;
        try {
            // A part of the negative whose rect reaches any image edge is background. Every other
            // part is a hole, outlined on its own and moved back by its rect's corner.
            for (const Cluster& part : mask.negative().to_clusters(false).clusters) {
                const BoundingRect& r = part.rect;
                if (r.left == 0 || r.top == 0 || r.right == int32_t(mask.width) ||
                    r.bottom == int32_t(mask.height))
                    continue;
                PathI32 hole = PathI32::image_to_path(part.to_binary_image(), false, PathSimplifyMode::None);
                hole.offset({r.left, r.top});
                holes.push_back(hole);
            }
            paths = Cluster::image_to_paths(mask, PathSimplifyMode::None);
        } catch (const Failure&) {
            continue;  // masks with diagonal joints are broken apart before they are outlined
        }
        // The mask's paths must be its outer outline followed by exactly these holes, in this
        // order.
        ASSERT_EQ(paths.size(), holes.size() + 1);
        for (size_t i = 0; i < holes.size(); ++i) EXPECT_EQ(paths[i + 1].path, holes[i].path) << "hole " << i;
        compared += holes.size();
    }
    // Guards against a vacuous pass when most masks are skipped or have no holes.
    EXPECT_GT(compared, 50u);
}

TEST(Outlines, CompoundPathIsTranslated) {
    const BinaryImage ring = BinaryImage::from_string("***\n*.*\n***\n");
    const CompoundPath compound =
        Cluster::image_to_compound_path({10, 20}, ring, PathSimplifyMode::Polygon, pi / 3, 4.0, 10, pi / 4);
    ASSERT_EQ(compound.paths.size(), 2u);
    const auto& outer = std::get<PathI32>(compound.paths[0]);
    EXPECT_EQ(outer.path.front(), (PointI32{10, 20}));
    // Polygon simplification keeps the square's corners, so its third vertex (3, 3) lands at (13,
    // 23).
    EXPECT_EQ(outer.path[2], (PointI32{13, 23}));
}

TEST(Outlines, SplinesDropTinyHoles) {
    BinaryImage block = BinaryImage::new_w_h(12, 12);
    for (size_t i = 0; i < 144; ++i) block.set_pixel_index(i, true);
    block.set_pixel(5, 5, false);  // a one-pixel hole collapses below one segment
    const auto splines = Cluster::image_to_splines(block, pi / 3, 4.0, 10, pi / 4);
    ASSERT_EQ(splines.size(), 1u);
    EXPECT_GT(splines[0].len(), 3u);

    for (size_t y = 3; y < 9; ++y) {
        for (size_t x = 3; x < 9; ++x) block.set_pixel(x, y, false);
    }
    const CompoundPath compound =
        Cluster::image_to_compound_path({1, 1}, block, PathSimplifyMode::Spline, pi / 3, 4.0, 10, pi / 4);
    ASSERT_EQ(compound.paths.size(), 2u);
    const auto& hole = std::get<Spline>(compound.paths[1]);
    // The hole's pixel corners 3..9, shifted by 1, give 4..10; the bounds allow one unit of slack
    // on either side.
    for (const auto& p : hole.points) {
        EXPECT_GE(p.x, 3.0);
        EXPECT_LE(p.x, 11.0);
    }
}

TEST(Cluster, MaskOffsetAndCompoundPath) {
    Cluster cluster;
    cluster.add(5, 7);
    cluster.add(6, 7);
    cluster.add(6, 8);
    // The rect grows with each added pixel, and to_binary_image draws relative to the rect's
    // corner.
    EXPECT_EQ(cluster.rect, (BoundingRect{5, 7, 7, 9}));
    EXPECT_EQ(cluster.to_binary_image(), BinaryImage::from_string("**\n.*\n"));
    // Every pixel of the three-pixel L lies on its edge, so all of them count as boundary.
    EXPECT_EQ(cluster.boundary().size(), 3u);
    const CompoundPath compound = cluster.to_compound_path(PathSimplifyMode::None, pi / 3, 4.0, 10, pi / 4);
    EXPECT_EQ(std::get<PathI32>(compound.paths[0]).path.front(), (PointI32{5, 7}));
    // offset moves points and rect together: (5, 7) becomes (0, 8), and the rect 5, 7, 7, 9
    // becomes 0, 8, 2, 10.
    cluster.offset(-5, 1);
    EXPECT_EQ(cluster.points.front(), (PointI32{0, 8}));
    EXPECT_EQ(cluster.rect, (BoundingRect{0, 8, 2, 10}));
}

// Builds a cluster from a picture, adding each set pixel in row order at origin plus its position.
Cluster cluster_from(const char* picture, PointI32 origin) {
    Cluster cluster;
    const BinaryImage image = BinaryImage::from_string(picture);
    for (size_t y = 0; y < image.height; ++y) {
        for (size_t x = 0; x < image.width; ++x) {
            if (image.get_pixel(x, y))
                cluster.add(origin.x + int32_t(x), origin.y + int32_t(y));
        }
    }
    return cluster;
}

TEST(BreakCluster, SplitsAtADiagonalJoint) {
    const Cluster cluster = cluster_from(
        "***...\n"
        "***...\n"
        "******\n"
        "...***\n"
        "...***\n",
        {10, 20});
    // Rects are absolute: the pieces sit at the origin (10, 20) plus the picture's columns 0..2
    // and 3..5.
    const auto pieces = cluster.break_cluster();
    ASSERT_EQ(pieces.clusters.size(), 2u);
    EXPECT_EQ(pieces.clusters[0].size(), 9u);
    EXPECT_EQ(pieces.clusters[0].rect, (BoundingRect{10, 20, 13, 23}));
    EXPECT_EQ(pieces.clusters[1].size(), 8u);
    EXPECT_EQ(pieces.clusters[1].rect, (BoundingRect{13, 22, 16, 25}));
    EXPECT_EQ(pieces.rect, (BoundingRect{10, 20, 16, 25}));
}

TEST(BreakCluster, KeepsWholeWhenAPieceWouldBeTiny) {
    const Cluster cluster = cluster_from(
        "**..\n"
        "****\n"
        "..**\n",
        {0, 0});
    // No split is made, so break_cluster returns the input cluster itself as the single piece.
    const auto pieces = cluster.break_cluster();
    ASSERT_EQ(pieces.clusters.size(), 1u);
    EXPECT_EQ(pieces.clusters[0], cluster);
}

}  // namespace
}  // namespace qv::clustering
