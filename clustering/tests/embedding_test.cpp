/*
 * Checks the centre-out spiral that orders grid cells, the multi-level RGB embedding of 128 x 128
 * images, perspective transforms between quadrilaterals, the sweep order of scan-line edges, and
 * ColorI32::absolute. The embedding cases fix the byte layout: every level from 1 x 1 up to 128 x
 * 128, one RGB triple per cell and coarse levels first. The transform cases cover an identity map,
 * a round trip through a trapezoid and a degenerate input.
 */
#include <gtest/gtest.h>

#include "clustering/color.h"
#include "clustering/image/embedding.h"
#include "clustering/numeric/perspective.h"
#include "clustering/polypartition/util/monotone_util.h"
#include "clustering/shape/encoding.h"
#include "test_support.h"

namespace qv::clustering {
namespace {

using Points = std::vector<PointI32>;

TEST(CentreSpiral, SmallGrids) {
    EXPECT_EQ(centre_spiral_order(1), (Points{{0, 0}}));
    // With an even side the spiral starts at the top-left cell of the centre block and turns
    // clockwise: right, then down, then left.
    EXPECT_EQ(centre_spiral_order(2), (Points{{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    // The start cell (1, 1) and the 128 case's (63, 63) both match (n - 1) / 2 in integer
    // division. The inner ring is walked first, then the outer ring: left, up, right, down and
    // left again.
    EXPECT_EQ(centre_spiral_order(4), (Points{{1, 1},
                                              {2, 1},
                                              {2, 2},
                                              {1, 2},
                                              {0, 2},
                                              {0, 1},
                                              {0, 0},
                                              {1, 0},
                                              {2, 0},
                                              {3, 0},
                                              {3, 1},
                                              {3, 2},
                                              {3, 3},
                                              {2, 3},
                                              {1, 3},
                                              {0, 3}}));
    const Points big = centre_spiral_order(128);
    EXPECT_EQ(big.front(), (PointI32{63, 63}));
    EXPECT_EQ(big.size(), 128u * 128u);
}

ColorImage gradient_image() {
    // Alpha 7 is never 255, so the decode test can show that alpha is dropped and restored as
    // opaque. x * 2 stays below 256 because x < 128.
    ColorImage image = ColorImage::new_w_h(128, 128);
    for (size_t y = 0; y < 128; ++y) {
        for (size_t x = 0; x < 128; ++x)
            image.set_pixel(x, y, {uint8_t(x * 2), uint8_t(y), uint8_t(x ^ y), 7});
    }
    return image;
}

TEST(ImageEmbedding, UniformImageRepeatsItsColour) {
    ColorImage image = ColorImage::new_w_h(128, 128);
    // Only x grows here, and an x past the width lands in the following rows, so this loop fills
    // all 128 rows.
    for (size_t i = 0; i < 128 * 128; ++i) image.set_pixel(i, 0, {10, 20, 30, 255});
    const ImageEmbedding e = ImageEmbedding::encode(image);
    // Eight levels of sides 1, 2, ..., 128 hold 1 + 4 + ... + 16384 = 21845 cells. At 3 bytes each
    // that makes 65535, with no alpha stored.
    ASSERT_EQ(e.values.size(), 65535u);
    for (size_t i = 0; i < e.values.size(); i += 3) {
        ASSERT_EQ(e.values[i], 10);
        ASSERT_EQ(e.values[i + 1], 20);
        ASSERT_EQ(e.values[i + 2], 30);
    }
    // values_1st is the 2 x 2 level (4 cells x 3 = 12 bytes) and values_2nd is the 4 x 4 level (16
    // x 3 = 48 bytes).
    EXPECT_EQ(e.values_1st().size(), 12u);
    EXPECT_EQ(e.values_2nd().size(), 48u);
}

TEST(ImageEmbedding, DecodeGivesTheImageBackOpaque) {
    const ColorImage image = gradient_image();
    const ImageEmbedding e = ImageEmbedding::encode(image);
    const ColorImage back = e.decode();
    for (size_t y = 0; y < 128; ++y) {
        for (size_t x = 0; x < 128; ++x) {
            Color expected = image.get_pixel(x, y);
            expected.a = 255;
            ASSERT_EQ(back.get_pixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST(ImageEmbedding, CoarseLevelsTruncateAtEveryHalving) {
    ColorImage image = ColorImage::new_w_h(128, 128);
    // One pixel of 3 in each 2x2 block: the first halving truncates 3/4 to 0.
    for (size_t y = 0; y < 128; y += 2) {
        for (size_t x = 0; x < 128; x += 2) image.set_pixel(x, y, {3, 200, 0, 0});
    }
    const ImageEmbedding e = ImageEmbedding::encode(image);
    // Red averages to 3 / 4, which is truncated to 0 at the first halving, and every coarser level
    // averages zeros. Green gives 200 / 4 = 50 and then stays 50, because each later block
    // averages equal values.
    EXPECT_EQ(e.values[0], 0);
    EXPECT_EQ(e.values[1], 50);
    // The 2x2 level sits at bytes 3..14.
    EXPECT_EQ(std::vector<uint8_t>(e.values_1st().begin(), e.values_1st().end()),
              (std::vector<uint8_t>{0, 50, 0, 0, 50, 0, 0, 50, 0, 0, 50, 0}));
}

TEST(ImageEmbedding, SizeAndLengthChecks) {
    // Width is checked before height: the 64 x 64 image reports its width of 64, and the 128 x 2
    // image reports its height of 2.
    EXPECT_STOPS_WITH(ImageEmbedding::encode(ColorImage::new_w_h(64, 64)),
                      "assertion `left == right` failed\n  left: 64\n right: 128");
    EXPECT_STOPS_WITH(ImageEmbedding::encode(ColorImage::new_w_h(128, 2)),
                      "assertion `left == right` failed\n  left: 2\n right: 128");
    ImageEmbedding shorter;
    shorter.values.assign(14, 0);
    // The 2 x 2 level ends at byte 15, so any vector shorter than 15 bytes fails as soon as the
    // slice is taken.
    EXPECT_STOPS_WITH(shorter.values_1st(), "range end index 15 out of range for slice of length 14");
    EXPECT_THROW(shorter.values_2nd(), Failure);
    EXPECT_THROW(shorter.decode(), Failure);
}

TEST(PerspectiveTransform, IdentityAndAMappedSquare) {
    const numeric::Quadrilateral square{PointF64{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    const auto same = numeric::PerspectiveTransform::new_(square, square);
    for (size_t i = 0; i < 8; ++i) {
        // An identity map between equal squares puts 1 at coefficients 0 and 4 and 0 everywhere
        // else, in both the forward and the inverse arrays.
        EXPECT_NEAR(same.coeffs[i], i == 0 || i == 4 ? 1 : 0, 1e-9);
        EXPECT_NEAR(same.inverse_coeffs[i], i == 0 || i == 4 ? 1 : 0, 1e-9);
    }

    const numeric::Quadrilateral trapezoid{PointF64{10, 10}, {30, 10}, {26, 20}, {14, 20}};
    const auto map = numeric::PerspectiveTransform::from_point_f64(square, trapezoid);
    for (size_t i = 0; i < 4; ++i) {
        const PointF64 there = map.transform(square[i]);
        EXPECT_NEAR(there.x, trapezoid[i].x, 1e-6);
        EXPECT_NEAR(there.y, trapezoid[i].y, 1e-6);
        const PointF64 back = map.transform_inverse(trapezoid[i]);
        EXPECT_NEAR(back.x, square[i].x, 1e-6);
        EXPECT_NEAR(back.y, square[i].y, 1e-6);
    }
    // Every coefficient equals itself rounded to ten decimal places, so the results are stored
    // already rounded.
    for (const double c : map.coeffs) EXPECT_EQ(c, std::round(c * 1e10) / 1e10);
}

TEST(PerspectiveTransform, SingularSystemGivesTheIdentity) {
    const numeric::Quadrilateral flat{PointF64{0, 0}, {1, 0}, {2, 0}, {3, 0}};
    const numeric::Quadrilateral square{PointF64{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    // The four source corners are collinear, so the system has no solution. The result is the
    // identity coefficients rather than a failure.
    const auto t = numeric::PerspectiveTransform::new_(flat, square);
    EXPECT_EQ(t.coeffs, (std::array<double, 8>{1, 0, 0, 0, 1, 0, 0, 0}));
    // Whole numbers print with a trailing ".0".
    EXPECT_EQ(t.print_coeffs(), "[1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0]");
    // A default-constructed transform holds all zeros, not the identity.
    EXPECT_EQ(numeric::PerspectiveTransform{}.coeffs, (std::array<double, 8>{}));
}

TEST(ScanLineEdge, SweepOrder) {
    using polypartition::ScanLineEdge;
    // The sweep runs from large y to small y; edges start at their upper end.
    const ScanLineEdge left{{0, 10}, {0, 0}, 1};
    const ScanLineEdge right{{5, 10}, {5, 0}, 2};
    EXPECT_TRUE(ScanLineEdge::is_left_of(left, right));
    EXPECT_FALSE(ScanLineEdge::is_left_of(right, left));
    EXPECT_FALSE(ScanLineEdge::is_left_of(left, left));  // same edge: index order
    const ScanLineEdge twin{{0, 10}, {0, 1e-8}, 5};
    // twin shares its upper end with left and runs down the same vertical line to within 1e-8, yet
    // left, with index 1, is placed first.
    EXPECT_TRUE(ScanLineEdge::is_left_of(left, twin));
    // Horizontal edges order by height.
    const ScanLineEdge low{{0, 1}, {4, 1}, 3};
    const ScanLineEdge high{{0, 3}, {4, 3}, 4};
    EXPECT_TRUE(ScanLineEdge::is_left_of(low, high));
    EXPECT_FALSE(ScanLineEdge::is_left_of(high, low));
    // A slanted edge starting lower down, to the right of a vertical one.
    const ScanLineEdge slanted{{3, 8}, {9, 2}, 6};
    // slanted starts at (3, 8), to the right of x = 0, even though its upper end sits lower than
    // left's.
    EXPECT_TRUE(ScanLineEdge::is_left_of(left, slanted));
    EXPECT_FALSE(ScanLineEdge::is_left_of(slanted, left));
}

TEST(ColorI32, AbsoluteIsTheLargestMagnitude) {
    // The result is the largest absolute channel value: |-7| beats 3 and 5.
    EXPECT_EQ((ColorI32{3, -7, 5}.absolute()), 7);
    EXPECT_EQ((ColorI32{0, 0, 0}.absolute()), 0);
}

}  // namespace
}  // namespace qv::clustering
