/*
 * Tests raster helpers: bit-image text, colour pixel iteration, grey ink sums, rectangle mapping
 * between frames, triangle scan conversion and spline approximations of circles and arcs. Each
 * test builds small inputs inline and compares exact outputs or stop messages.
 */
#include <gtest/gtest.h>

#include "clustering/image/format.h"
#include "clustering/sampler.h"
#include "clustering/shape/arc.h"
#include "clustering/shape/rasterizer.h"
#include "clustering/transform.h"
#include "test_support.h"

namespace qv::clustering {
namespace {

using Points = std::vector<PointI32>;

TEST(RasterUtilities, BitImageText) {
    BinaryImage image = BinaryImage::new_w_h(2, 2);
    image.set_pixel(0, 0, true);
    // Set pixels print as '*' and clear ones as '-', and every row ends with a newline.
    EXPECT_EQ(image.to_string(), "*-\n--\n");
}

TEST(RasterUtilities, ColourPixelsInRowMajorOrder) {
    ColorImage image = ColorImage::new_w_h(2, 2);
    image.set_pixel(1, 0, {1, 0, 0, 0});
    image.set_pixel(0, 1, {2, 0, 0, 0});
    ColorImageIter pixels(image);
    std::vector<uint8_t> reds;
    while (const auto c = pixels.next()) reds.push_back(c->r);
    // The iterator walks row by row, so (1,0) comes second and (0,1) third, and after the last
    // pixel it returns nothing.
    EXPECT_EQ(reds, (std::vector<uint8_t>{0, 1, 2, 0}));
    EXPECT_FALSE(pixels.next());
}

TEST(RasterUtilities, GreyInkSum) {
    GrayscaleSampler black{std::vector<uint8_t>(9, 0), 3};
    EXPECT_EQ(black.sample(0, 0, 3, 3), 9u);
    GrayscaleSampler white{std::vector<uint8_t>(9, 255), 3};
    EXPECT_EQ(white.sample(0, 0, 3, 3), 0u);
    GrayscaleSampler mid{std::vector<uint8_t>(9, 128), 3};
    // Ink is counted inversely to brightness with integer division: nine pixels at 128 give 9 *
    // 127 / 255 = 4.
    EXPECT_EQ(mid.sample(0, 0, 3, 3), 9u * 127 / 255);
    EXPECT_EQ(black.sample(2, 0, 1, 3), 0u);
    // A region reaching past the 3 by 3 buffer throws.
    EXPECT_THROW(black.sample(0, 0, 3, 4), Failure);
}

TEST(RectangularTransform, MapsPointsAndRectangles) {
    const RectangularTransform half{{0, 0, 10, 10}, {0, 0, 5, 5}};
    // Coordinates scale by 5/10 and truncate: 3 maps to 1.5, which becomes 1.
    EXPECT_EQ(half.transform({3, 3}), (PointI32{1, 1}));
    EXPECT_EQ(half.transform_rect({2, 4, 10, 10}), (BoundingRect{1, 2, 5, 5}));
    const RectangularTransform empty_target{{0, 0, 10, 10}, {}};
    // An empty target leaves points unchanged.
    EXPECT_EQ(empty_target.transform({7, 8}), (PointI32{7, 8}));
    const RectangularTransform flat_source{{0, 0, 0, 10}, {0, 0, 5, 5}};
    EXPECT_STOPS_WITH(flat_source.transform({1, 1}), "attempt to divide by zero");
}

TEST(TriangleRasterizer, RowsFromEdgeToEdge) {
    TriangleRasterizer walk = walk_triangle({0, 0}, {2, 0}, {0, 2});
    Points pixels;
    while (const auto p = walk.next()) pixels.push_back(*p);
    // Rows run top to bottom and each includes both edge pixels, giving 3 + 2 + 1 = 6 pixels.
    EXPECT_EQ(pixels, (Points{{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {0, 2}}));

    BinaryImage image = BinaryImage::new_w_h(4, 4);
    // The triangle is clipped to the 4 by 4 image, so the part at negative x is dropped.
    rasterize_triangle({-2, 0}, {3, 0}, {3, 5}, image);
    EXPECT_EQ(image.to_string(), "****\n****\n****\n-***\n");  // the left edge runs x = y - 2
}

TEST(CircularArc, QuarterCircles) {
    const auto circle = approximate_circle_with_spline(0, 0, 10);
    EXPECT_DOUBLE_EQ(circle.front().x, 5.0);
    EXPECT_NEAR(circle.front().y, -0.00027595, 1e-12);
    EXPECT_EQ(circle.back(), circle.front());
    for (size_t k = 3; k < 13; k += 3) {
        // The centre of the box 0..10 is (5,5); the points at k = 3, 6, 9 and 12 all lie at the
        // same radius from it.
        const double r = std::hypot(circle[k].x - 5, circle[k].y - 5);
        EXPECT_NEAR(r, 5 * 1.00005519, 1e-9);
    }
    const auto arc = circular_arc({0, 0}, {4, 0}, {4, 4});
    EXPECT_NEAR(arc[1].x, 4 * 0.55342686, 1e-9);
    EXPECT_NEAR(arc[1].y, 4 * 0.00126415, 1e-9);
    // Corners the function rejects stop with a message naming the middle point.
    EXPECT_STOPS_WITH(circular_arc({0, 0}, {1, 1}, {2, 0}), "What is (1,1)?");
    EXPECT_STOPS_WITH(circular_arc({0, 0}, {0, 0}, {2, 0}), "What is (0,0)?");
}

}  // namespace
}  // namespace qv::clustering
