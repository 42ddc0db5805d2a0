/*
 * Tests the bit-image operations and boundary helpers: negation, pixelwise set operations with
 * size checks, stroking, boundary listing in row and column order, interior detection with
 * 4-neighbours, and layer peeling. Images are built full, empty or from strings.
 */
#include <gtest/gtest.h>

#include "clustering/image/format.h"
#include "clustering/shape/geometry.h"
#include "test_support.h"

namespace qv::clustering {
namespace {

BinaryImage full(size_t w, size_t h) {
    BinaryImage image = BinaryImage::new_w_h(w, h);
    for (size_t i = 0; i < w * h; ++i) image.set_pixel_index(i, true);
    return image;
}

TEST(BitOperations, NegativeKeepsTailBitsClear) {
    const BinaryImage clear = BinaryImage::new_w_h(3, 2);
    const BinaryImage neg = clear.negative();
    EXPECT_EQ(neg.area(), 6u);
    // Pixels pack one per bit from the low end, and negation leaves the bits past w * h clear, so
    // a 3 by 2 image gives 0x3F and a double negation compares equal.
    EXPECT_EQ(neg.pixels[0], 0x3Fu);
    EXPECT_EQ(neg.negative(), clear);
}

TEST(BitOperations, SetOperationsAndCount) {
    const BinaryImage a = BinaryImage::from_string("**..\n*...\n");
    const BinaryImage b = BinaryImage::from_string(".*.*\n*..*\n");
    // diff is exclusive-or: each row keeps the pixels set in exactly one image, and diff_and_count
    // gives that count, 3.
    EXPECT_EQ(BinaryImage::diff(a, b), BinaryImage::from_string("*..*\n...*\n"));
    EXPECT_EQ(BinaryImage::union_(a, b), BinaryImage::from_string("**.*\n*..*\n"));
    EXPECT_EQ(BinaryImage::intersect(a, b), BinaryImage::from_string(".*..\n*...\n"));
    EXPECT_EQ(BinaryImage::diff_and_count(a, b), 3u);

    const BinaryImage taller = BinaryImage::new_w_h(4, 3);
    // Heights 2 and 3 differ, so the assertion reports them.
    EXPECT_STOPS_WITH(BinaryImage::diff(a, taller), "assertion `left == right` failed\n  left: 2\n right: 3");
    EXPECT_STOPS_WITH(BinaryImage::union_(a, BinaryImage::new_w_h(5, 3)),
                      "assertion `left == right` failed\n  left: 4\n right: 5");  // width checked first
}

TEST(BitOperations, StrokeDrawsTruncatedDiscs) {
    BinaryImage dot = BinaryImage::new_w_h(1, 1);
    dot.set_pixel(0, 0, true);
    const BinaryImage thin = dot.stroke(1);
    // The image grows by the stroke width: 1 becomes 2 wide here and 5 wide for stroke 4, and
    // stroke 1 draws nothing.
    EXPECT_EQ(thin.width, 2u);
    EXPECT_EQ(thin.area(), 0u);
    const BinaryImage disc = dot.stroke(4);
    EXPECT_EQ(disc, BinaryImage::from_string(".....\n"
                                             ".***.\n"
                                             ".***.\n"
                                             ".***.\n"
                                             ".....\n"));
}

TEST(Boundary, ListsInBothOrders) {
    const BinaryImage block = full(5, 4);
    const auto rows = Shape::image_boundary_list(block);
    // A 5 by 4 block has 5 + 5 + 2 + 2 = 14 edge pixels, listed in row-major order.
    ASSERT_EQ(rows.size(), 14u);
    EXPECT_EQ(std::vector<PointI32>(rows.begin(), rows.begin() + 7),
              (std::vector<PointI32>{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {0, 1}, {4, 1}}));
    // The transposed form lists them column by column.
    const auto columns = Shape::image_boundary_list_transpose(block, true);
    EXPECT_EQ(std::vector<PointI32>(columns.begin(), columns.begin() + 6),
              (std::vector<PointI32>{{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 0}, {1, 3}}));
    // In a 3 by 3 block only the centre is interior.
    EXPECT_EQ(Shape::image_boundary_list(full(3, 3)).size(), 8u);
    EXPECT_TRUE(Shape::image_boundary_list(BinaryImage::new_w_h(0, 3)).empty());
}

TEST(Boundary, DiagonalNeighboursDoNotMatter) {
    const BinaryImage plus = BinaryImage::from_string(
        ".....\n"
        "..*..\n"
        ".***.\n"
        "..*..\n"
        ".....\n");
    const auto result = Shape::image_boundary_and_position_length(plus);
    // Only orthogonal neighbours count: the centre has all four set, so it is interior, and the
    // four arms form the boundary.
    EXPECT_EQ(result.count, 4u);  // the centre is interior
    EXPECT_FALSE(result.boundary.get_pixel(2, 2));
    // The first boundary pixel is the first in row-major order.
    EXPECT_EQ(result.first_position, (PointI32{2, 1}));

    BinaryImage one = BinaryImage::new_w_h(1, 1);
    one.set_pixel(0, 0, true);
    const auto single = Shape::image_boundary_and_position_length(one);
    EXPECT_EQ(single.count, 1u);
    EXPECT_EQ(single.first_position, (PointI32{0, 0}));
    // An image with no set pixels has no first position.
    EXPECT_FALSE(Shape::image_boundary_and_position_length(BinaryImage::new_w_h(3, 3)).first_position);
}

TEST(Boundary, ErodeInteriorReturnsThePeeledLayers) {
    const BinaryImage block = full(4, 4);
    EXPECT_EQ(Shape::erode_interior(block, 0).area(), 0u);
    // Layer 1 is the outer ring of the 4 by 4 block, 16 - 4 = 12 pixels; two layers cover the
    // whole block.
    EXPECT_EQ(Shape::erode_interior(block, 1).area(), 12u);
    EXPECT_EQ(Shape::erode_interior(block, 2), block);
    EXPECT_EQ(Shape::erode_interior(block, 9), block);  // stops early once nothing is left
    EXPECT_EQ(Shape::erode_interior(BinaryImage::new_w_h(0, 2), 3).width, 0u);
}

}  // namespace
}  // namespace qv::clustering
