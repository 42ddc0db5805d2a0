/*
 * Tests shape recognition on bit images: reference figures drawn by rounded_rect, circle and
 * ellipse, the cluster-count limit for diff images, the circle, ellipse, triangle and
 * quadrilateral recognisers, and AverageShape morphing. Inputs are either filled rectangles or
 * figures drawn by these helpers or by rasterize_triangle.
 */
#include <gtest/gtest.h>

#include "clustering/shape/geometry.h"
#include "clustering/shape/processor.h"
#include "clustering/shape/rasterizer.h"
#include "test_support.h"

namespace qv::clustering {
namespace {

BinaryImage filled(size_t w, size_t h) {
    BinaryImage image = BinaryImage::new_w_h(w, h);
    // Pixels are set by linear index, which covers the whole w by h image.
    for (size_t i = 0; i < w * h; ++i) image.set_pixel_index(i, true);
    return image;
}

TEST(ReferenceFigures, RoundedRectCircleEllipse) {
    EXPECT_EQ(Shape::rounded_rect({0, 0, 4, 3}, 0), filled(4, 3));
    // Radius 5 is clamped to 1.5: corner pixel centres lie at distance sqrt(2) and stay set.
    EXPECT_EQ(Shape::rounded_rect({2, 2, 6, 5}, 5), filled(4, 3));
    // With radius 4 on an 8 by 8 square, the corners are cleared while the middle of the left edge
    // (0,4) and the centre stay set.
    const BinaryImage round = Shape::rounded_rect({0, 0, 8, 8}, 4);
    EXPECT_FALSE(round.get_pixel(0, 0));
    EXPECT_FALSE(round.get_pixel(7, 7));
    EXPECT_TRUE(round.get_pixel(0, 4));
    EXPECT_TRUE(round.get_pixel(4, 4));
    EXPECT_EQ(Shape::rounded_rect({0, 0, 0, 3}, 1).area(), 0u);
    // In a 4 by 4 circle the first row and first column stay clear.
    EXPECT_EQ(Shape::circle(4, 4), BinaryImage::from_string("....\n.***\n.***\n.***\n"));
    EXPECT_EQ(Shape::circle(3, 3), filled(3, 3));
    EXPECT_EQ(Shape::ellipse(1, 6).area(), 0u);
    EXPECT_EQ(Shape::ellipse(0, 6).width, 0u);
    EXPECT_EQ(Shape::ellipse(5, 3), BinaryImage::from_string(".***.\n*****\n.***.\n"));
}

TEST(DiffClusters, SliversAreCheapBlobsAreNot) {
    const BinaryImage sliver = BinaryImage::from_string("*********\n");
    // The limit is inclusive: a cost of 10 passes at limit 10 and fails at 9.
    EXPECT_TRUE(diff_clusters_within_limit(sliver, 10));  // 27 - 18 + 1
    EXPECT_FALSE(diff_clusters_within_limit(sliver, 9));
    EXPECT_FALSE(diff_clusters_within_limit(filled(5, 5), 40));  // 75 - 32 + 1 = 44
}

TEST(Recognisers, AcceptTheirShapes) {
    // A circle also counts as an ellipse.
    EXPECT_TRUE(Shape{Shape::circle(20, 20)}.is_circle());
    EXPECT_TRUE(Shape{Shape::circle(20, 20)}.is_ellipse());
    EXPECT_TRUE(Shape{Shape::ellipse(30, 16)}.is_ellipse());
    BinaryImage triangle = BinaryImage::new_w_h(20, 16);
    rasterize_triangle({0, 16}, {10, 0}, {20, 16}, triangle);
    EXPECT_TRUE(Shape{triangle}.is_isosceles_triangle());
    EXPECT_TRUE(Shape{filled(20, 12)}.is_quadrilateral());
    BinaryImage tilted = BinaryImage::new_w_h(20, 20);
    // Two triangles sharing the vertical diagonal make a diamond rotated 45 degrees, which must
    // still read as a quadrilateral.
    rasterize_triangle({10, 0}, {19, 10}, {10, 19}, tilted);
    rasterize_triangle({10, 0}, {10, 19}, {0, 10}, tilted);
    EXPECT_TRUE(Shape{tilted}.is_quadrilateral());
}

TEST(Recognisers, RejectNearMisses) {
    EXPECT_FALSE(Shape{Shape::ellipse(30, 16)}.is_circle());  // too elongated, nothing drawn
    EXPECT_FALSE(Shape{filled(10, 10)}.is_ellipse());         // all four corners set
    EXPECT_FALSE(Shape{Shape::circle(4, 4)}.is_ellipse());    // too small to tell
    EXPECT_FALSE(Shape{filled(20, 16)}.is_isosceles_triangle());
    EXPECT_FALSE(Shape{Shape::circle(21, 21)}.is_quadrilateral());
    BinaryImage triangle = BinaryImage::new_w_h(20, 16);
    rasterize_triangle({0, 16}, {10, 0}, {20, 16}, triangle);
    EXPECT_FALSE(Shape{triangle}.is_circle());
    EXPECT_FALSE(Shape{BinaryImage::new_w_h(8, 8)}.is_quadrilateral());
}

TEST(AverageShape, HalfwayBetweenTwoShapes) {
    // A radius-0 rounded rect cropped to its own size is a full 21 by 21 square.
    const BinaryImage small = Shape::rounded_rect({0, 0, 21, 21}, 0).crop_with_rect({0, 0, 21, 21});
    BinaryImage inner = BinaryImage::new_w_h(21, 21);
    // A 5 by 5 block centred in the same 21 by 21 frame, at x and y from 8 to 12.
    for (size_t y = 8; y < 13; ++y) {
        for (size_t x = 8; x < 13; ++x) inner.set_pixel(x, y, true);
    }
    // Averaging a shape with itself returns it unchanged.
    EXPECT_EQ(AverageShape::average_shape_between(inner, inner), inner);
    const auto halfway = AverageShape::average_shape_between(inner, small);
    ASSERT_TRUE(halfway);
    EXPECT_GT(halfway->area(), inner.area());
    EXPECT_LT(halfway->area(), small.area());

    BinaryImage two_dots = BinaryImage::new_w_h(21, 21);
    two_dots.set_pixel(1, 1, true);
    two_dots.set_pixel(19, 19, true);
    EXPECT_FALSE(AverageShape::average_shape_between(two_dots, small));  // 2 clusters against 1

    AverageShape average;
    EXPECT_TRUE(average.init_circle_square());
    // tick returns true once the morph has finished; by then current has filled the whole 100 by
    // 100 frame.
    while (!average.tick()) {
    }
    const uint64_t full = average.current.area();
    EXPECT_EQ(full, 100u * 100u);
    const BinaryImage mid = average.result();
    EXPECT_LT(mid.area(), full);
    // The result lies strictly between the two shapes' intersection and the full frame.
    EXPECT_GT(mid.area(), average.intersection.area());
    // init compares heights, 2 against 3, and stops with the assertion message.
    EXPECT_STOPS_WITH(average.init(BinaryImage::new_w_h(2, 2), BinaryImage::new_w_h(2, 3)),
                      "assertion `left == right` failed\n  left: 2\n right: 3");
}

}  // namespace
}  // namespace qv::clustering
