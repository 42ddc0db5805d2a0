/*
 * Checks the pixel containers and rectangle helpers: ColorImage's RGBA byte vector, bilinear
 * sampling, BinaryImage's packed 32-bit words and text pictures, crop, uncrop, paste and rotate,
 * summed-area region sums, and BoundingRect. Several cases pin down that the plain accessors are
 * bounded only by the storage size, while the _safe variants check x and y against the width and
 * height and return nothing when out of range. Rectangles are stored as left, top, right, bottom,
 * with right and bottom exclusive.
 */
#include <gtest/gtest.h>

#include "clustering/bound.h"
#include "clustering/image/format.h"
#include "clustering/image/sat.h"
#include "test_support.h"

namespace qv::clustering {
namespace {

TEST(ColorImage, AccessorsCheckTheByteVector) {
    ColorImage image = ColorImage::new_w_h(3, 2);
    // Each pixel takes four bytes: 3 x 2 x 4 = 24.
    EXPECT_EQ(image.pixels.size(), 24u);
    image.set_pixel(2, 1, {1, 2, 3, 4});
    EXPECT_EQ(image.get_pixel(2, 1), Color(1, 2, 3, 4));
    // x beyond the width reads into the next row: only the byte vector bounds the index.
    EXPECT_EQ(image.get_pixel(5, 0), Color(1, 2, 3, 4));
    // y = 2 starts at byte 24, past the end of the vector, so the read fails.
    EXPECT_THROW(image.get_pixel(0, 2), Failure);
    EXPECT_FALSE(image.get_pixel_safe(3, 0));
    EXPECT_FALSE(image.get_pixel_safe(-1, 0));
    EXPECT_EQ(image.get_pixel_at_point_safe({2, 1}), Color(1, 2, 3, 4));
}

TEST(ColorImage, BilinearSampling) {
    ColorImage image = ColorImage::new_w_h(2, 1);
    image.set_pixel(0, 0, {0, 0, 0, 255});
    image.set_pixel(1, 0, {255, 255, 255, 255});
    // Sampling at 0.25 gives 0.75 * 0 + 0.25 * 255 = 63.75, which is truncated to 63.
    EXPECT_EQ(image.sample_pixel_at(0.5f, 0), Color(127, 127, 127, 255));  // 127.5 truncates
    EXPECT_EQ(image.sample_pixel_at(0.25f, 0), Color(63, 63, 63, 255));
    EXPECT_FALSE(image.sample_pixel_at_safe(-0.0f, 0.0f));
    // The last pixel, at x = 1.0, can still be sampled, but 1.01 and -0.0 cannot.
    EXPECT_EQ(image.sample_pixel_at_safe(1.0f, 0.0f), Color(255, 255, 255, 255));
    EXPECT_FALSE(image.sample_pixel_at_safe(1.01f, 0.0f));
}

TEST(BinaryImage, WordLayoutAndBounds) {
    BinaryImage image = BinaryImage::new_w_h(5, 7);  // 35 bits, two words
    ASSERT_EQ(image.pixels.size(), 2u);
    image.set_pixel(1, 0, true);
    // Bits are numbered row-major, so (2, 6) is 6 * 5 + 2 = 32, bit 0 of the second word. Within a
    // word the numbering is least significant first, so (1, 0) gives the value 2 in word 0.
    image.set_pixel(2, 6, true);  // bit 32
    EXPECT_EQ(image.pixels[0], 2u);
    EXPECT_EQ(image.pixels[1], 1u);
    // (7, 5) maps to 5 * 5 + 7 = 32, the same bit as (2, 6).
    EXPECT_TRUE(image.get_pixel(7, 5));  // x past the width reads the next row
    EXPECT_THROW(image.get_pixel(0, 7), Failure);
    // Index 35 still lies inside the second word, but it fails: the bound is width x height bits,
    // not the word count.
    EXPECT_THROW(image.set_pixel(5, 6, true), Failure);
    EXPECT_FALSE(image.set_pixel_safe(5, 0, true));
    EXPECT_FALSE(image.get_pixel_safe(0, -1));
    EXPECT_EQ(image.area(), 2u);

    // A zero width or height allocates no words, and the bounding rect stays the default empty
    // one.
    for (auto [w, h] : {std::pair{0, 0}, std::pair{0, 4}}) {
        const BinaryImage empty = BinaryImage::new_w_h(w, h);
        EXPECT_TRUE(empty.pixels.empty());
        EXPECT_EQ(empty.area(), 0u);
        EXPECT_EQ(empty.bounding_rect(), BoundingRect{});
    }
}

TEST(BinaryImage, PictureRoundTripsThroughCropAndUncrop) {
    const BinaryImage image = BinaryImage::from_string(
        "......\n"
        "..**..\n"
        "..*...\n");
    ASSERT_EQ(image.width, 6u);
    ASSERT_EQ(image.height, 3u);
    // The set pixels span x 2..3 and y 1..2, which becomes 2, 1, 4, 3 with exclusive right and
    // bottom.
    EXPECT_EQ(image.bounding_rect(), (BoundingRect{2, 1, 4, 3}));
    const BinaryImage cropped = image.crop();
    EXPECT_EQ(cropped, BinaryImage::from_string("**\n*.\n"));
    // The crop lands back at (2, 1), which matches centring: (6 - 2) / 2 = 2 and (4 - 2) / 2 = 1.
    const BinaryImage back = cropped.uncrop(6, 4);
    EXPECT_TRUE(back.get_pixel(2, 1) && back.get_pixel(3, 1) && back.get_pixel(2, 2));
    EXPECT_EQ(back.area(), 3u);

    BinaryImage one = BinaryImage::new_w_h(1, 1);
    one.set_pixel(0, 0, true);
    EXPECT_EQ(one.bounding_rect(), (BoundingRect{0, 0, 1, 1}));
}

TEST(BinaryImage, PictureParsingEdges) {
    // "\r\n" ends a line like "\n", and a final newline adds no empty row.
    EXPECT_EQ(BinaryImage::from_string("**\r\n.*").height, 2u);
    EXPECT_EQ(BinaryImage::from_string("*.\n.*\n").height, 2u);
    // A longer second line spills into the next row...
    const BinaryImage spill = BinaryImage::from_string("..\n..*\n\n");
    EXPECT_TRUE(spill.get_pixel(0, 2));
    // ...and on the last row it is fatal.
    EXPECT_THROW(BinaryImage::from_string("..\n..*"), Failure);
    // Multi-byte characters are one pixel each.
    EXPECT_EQ(BinaryImage::from_string("**\n\xC3\xA9*").area(), 3u);
}

TEST(BinaryImage, PasteRotateAndColour) {
    BinaryImage target = BinaryImage::new_w_h(4, 4);
    const BinaryImage dot = BinaryImage::from_string("*.\n.*\n");
    target.paste_from(dot, {1, 2});
    EXPECT_TRUE(target.get_pixel(1, 2) && target.get_pixel(2, 3));
    EXPECT_EQ(target.area(), 2u);
    // The 2 x 2 dot placed at (3, 3) would reach x = 4 and y = 4 in a 4 x 4 target.
    EXPECT_THROW(target.paste_from(dot, {3, 3}), Failure);

    const BinaryImage bar = BinaryImage::from_string("***\n");
    EXPECT_EQ(bar.rotate(0), bar);
    // A quarter turn swaps the sides, so 3 x 1 becomes 1 x 3.
    const BinaryImage turned = bar.rotate(std::acos(-1.0) / 2);
    EXPECT_EQ(turned.width, 1u);
    EXPECT_EQ(turned.height, 3u);
    // Target (j, i) reads source (round(i), round(3 - j)) for a quarter turn of a 3 x 3 image.
    const BinaryImage quarter = BinaryImage::from_string("...\n*..\n...\n").rotate(std::acos(-1.0) / 2);
    EXPECT_EQ(quarter, BinaryImage::from_string("..*\n...\n...\n"));

    const ColorImage colours = dot.to_color_image();
    // Set pixels become opaque black and clear pixels become opaque white.
    EXPECT_EQ(colours.get_pixel(0, 0), Color(0, 0, 0, 255));
    EXPECT_EQ(colours.get_pixel(1, 0), Color(255, 255, 255, 255));
}

TEST(SummedAreaTable, RegionSums) {
    ColorImage image = ColorImage::new_w_h(3, 2);
    uint32_t total = 0;
    for (size_t y = 0; y < 2; ++y) {
        for (size_t x = 0; x < 3; ++x) {
            const uint8_t v = uint8_t(10 * (x + 3 * y) + 1);
            image.set_pixel(x, y, {v, v, uint8_t(v + 1), 255});  // grey (3v+1)/3 = v
            total += v;
        }
    }
    const SummedAreaTable sat = SummedAreaTable::from_color_image(image);
    // Both corners are inclusive pixel coordinates, so (0, 0) to (2, 1) covers the whole 3 x 2
    // image.
    EXPECT_EQ(sat.get_region_sum_top_left_bot_right(0, 0, 2, 1), total);
    EXPECT_EQ(sat.get_region_sum_top_left_bot_right(1, 1, 1, 1), 41u);
    // x_y_w_h covers x 1..2 and y 0..1, which are the values 11, 21, 41 and 51.
    EXPECT_EQ(sat.get_region_sum_x_y_w_h(1, 0, 2, 2), 11u + 21 + 41 + 51);
    // Column 0 holds 1 and 31, whose mean is 16.
    EXPECT_DOUBLE_EQ(sat.get_region_mean_x_y_w_h(0, 0, 1, 2), 16.0);
    // A zero width puts the bottom-right corner before the top-left one, which is rejected.
    EXPECT_STOPS_WITH(sat.get_region_sum_x_y_w_h(0, 0, 0, 1),
                      "Top left and bottom right points are invalid.");
}

TEST(BoundingRect, MergeAndExtend) {
    BoundingRect r;
    // An empty rect acts as the identity for merge on either side.
    r.merge({});
    EXPECT_EQ(r, BoundingRect{});
    BoundingRect a{0, 0, 1, 1};
    a.merge({});
    EXPECT_EQ(a, (BoundingRect{0, 0, 1, 1}));
    BoundingRect empty;
    empty.merge(a);
    EXPECT_EQ(empty, a);
    a.merge({5, 5, 6, 6});
    EXPECT_EQ(a, (BoundingRect{0, 0, 6, 6}));
    BoundingRect grown;
    grown.add_x_y(3, 4);
    grown.add_x_y(1, 6);
    // Each added pixel widens the rect to cover it, with exclusive right and bottom: (3, 4) and
    // (1, 6) give left 1, top 4, right 4 and bottom 7.
    EXPECT_EQ(grown, (BoundingRect{1, 4, 4, 7}));
}

TEST(BoundingRect, Measures) {
    const BoundingRect r{0, 0, 4, 1};
    // squared pads the short side to match the long side. For height 1 to 4 the 3 extra rows split
    // as 1 above and 2 below.
    EXPECT_EQ(r.squared(), (BoundingRect{0, -1, 4, 3}));
    EXPECT_DOUBLE_EQ(r.aspect_ratio(), 4.0);
    EXPECT_EQ(r.aspect_ratio_doubled(), 8);
    // A zero height stops the doubled aspect ratio instead of dividing by zero.
    EXPECT_THROW((BoundingRect{0, 0, 3, 0}.aspect_ratio_doubled()), Failure);
    // 9 + 25 matches centres taken by integer halving, (2, 0) and (5, 5), so dx = 3 and dy = 5.
    EXPECT_EQ(r.sq_dist({4, 4, 6, 6}), 9 + 25);
}

TEST(BoundingRect, BoundaryPoints) {
    const BoundingRect r{0, 0, 2, 1};
    // The walk visits lattice points, including the right and bottom lines, so the count is 2 x
    // (width + height).
    const std::vector<PointI32> cw = r.get_boundary_points_from({0, 0}, true);
    EXPECT_EQ(cw, (std::vector<PointI32>{{0, 0}, {1, 0}, {2, 0}, {2, 1}, {1, 1}, {0, 1}}));
    const BoundingRect big{1, 1, 4, 3};
    EXPECT_EQ(big.get_boundary_points_from({1, 2}, true).size(), 2u * (3 + 2));
    const auto ccw = big.get_boundary_points_from({2, 1}, false);
    EXPECT_EQ(ccw[1], (PointI32{1, 1}));

    EXPECT_TRUE(big.have_point_on_boundary_or_inside({2, 2}, 0));
    // The tolerance extends the rect by 1, so (1, 4) passes against bottom 3 but (1, 5) does not.
    EXPECT_TRUE(big.have_point_on_boundary_or_inside({1, 4}, 1));
    EXPECT_FALSE(big.have_point_on_boundary_or_inside({1, 5}, 1));
    // From the corner (1, 1) the nearest inside point is one step diagonally in. From (4, 2) on
    // the right edge, the nearest outside point is one step right.
    EXPECT_EQ(big.get_closest_point_inside({1, 1}), (PointI32{2, 2}));
    EXPECT_EQ(big.get_closest_point_outside({4, 2}), (PointI32{5, 2}));
    // (2, 2) is inside the rect, not on its edge, so it fails the boundary precondition.
    EXPECT_STOPS_WITH(big.get_closest_point_inside({2, 2}),
                      "assertion failed: self.have_point_on_boundary(p, 0)");
    // A 1 x 1 rect has no point strictly inside it.
    EXPECT_STOPS_WITH((BoundingRect{0, 0, 1, 1}.get_closest_point_inside({0, 0})),
                      "assertion failed: self.width() * self.height() > 1");
    EXPECT_STOPS_WITH(big.get_boundary_points_from({0, 0}, true),
                      "assertion failed: self.have_point_on_boundary(p, 0)");
}

TEST(BinaryImage, NextBitFindsTheFirstMatchingBitAcrossWords) {
    // 70 x 1: bits 3, 31, 32 and 69 set.
    BinaryImage image = BinaryImage::new_w_h(70, 1);
    for (size_t i : {3u, 31u, 32u, 69u}) image.set_pixel(i, 0, true);
    struct Case {
        size_t from, end;
        bool value;
        size_t expected;
    };
    // next_bit returns the first index in [from, end) whose bit equals value, or end when none
    // does. An end past the 70 bits is clamped to 70, and from == end returns at once.
    for (const Case c : {Case{0, 70, true, 3}, Case{4, 70, true, 31}, Case{32, 70, true, 32},
                         Case{33, 70, true, 69}, Case{33, 60, true, 60}, Case{3, 70, false, 4},
                         Case{31, 70, false, 33}, Case{69, 70, false, 70}, Case{69, 500, false, 70},
                         Case{5, 5, true, 5}}) {
        EXPECT_EQ(image.next_bit(c.from, c.end, c.value), c.expected) << c.from << ".." << c.end;
    }
}

}  // namespace
}  // namespace qv::clustering
