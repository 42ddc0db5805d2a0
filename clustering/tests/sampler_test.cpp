/*
 * Tests the samplers that place an image in a square frame: padding a non-square binary image,
 * scaling to a target size, square crops, rectangle resampling into a destination region, and grey
 * values taken from the red channel. Outputs are compared with images built by from_string, where
 * '*' is set and '.' is clear.
 */
#include <gtest/gtest.h>

#include "clustering/sampler.h"
#include "test_support.h"

namespace qv::clustering {
namespace {

TEST(BinaryImageSampler, CentresTheImageInASquare) {
    const BinaryImage wide = BinaryImage::from_string("****\n*..*\n");
    const BinaryImageSampler sampler = BinaryImageSampler::new_(wide);
    // A 4 by 2 image is padded with one clear row above and one below to make a 4 by 4 square.
    EXPECT_EQ(sampler.image, BinaryImage::from_string("....\n****\n*..*\n....\n"));
    // The bounding rect gives where the original lies inside the padded square: rows 1 and 2.
    EXPECT_EQ(sampler.bounding_rect(), (BoundingRect{0, 1, 4, 3}));
    EXPECT_EQ(sampler.sample(0, 0, 4, 2), 4u);
    EXPECT_EQ(sampler.sample(2, 2, 1, 4), 0u);

    const BinaryImage square = BinaryImage::from_string("*.\n.*\n");
    EXPECT_EQ(BinaryImageSampler::new_with_size(square, 2).image, square);
    // Scaling 2 to 4 turns each source pixel into a 2 by 2 block.
    EXPECT_EQ(BinaryImageSampler::new_with_size(square, 4).image,
              BinaryImage::from_string("**..\n**..\n..**\n..**\n"));
}

TEST(BinaryImageSampler, CropsMustBeSquare) {
    const BinaryImage image = BinaryImage::from_string("..*.\n.**.\n....\n");
    EXPECT_EQ(BinaryImageSampler::new_with_size_crop(image, 2, {1, 0, 3, 2}).image,
              BinaryImage::from_string(".*\n**\n"));
    EXPECT_EQ(BinaryImageSampler::new_with_size_crop(image, 1, {1, 0, 3, 2}).image,
              BinaryImage::from_string(".\n"));
    // A crop 3 wide and 2 high is not square, so the width and height assertion fails.
    EXPECT_STOPS_WITH(BinaryImageSampler::new_with_size_crop(image, 2, {0, 0, 3, 2}),
                      "assertion `left == right` failed\n  left: 3\n right: 2");
}

TEST(BinaryImageSampler, RectangleResamplingAndOverlay) {
    const BinaryImage image = BinaryImage::from_string("*.\n..\n");
    // Resampling to 4 by 2 doubles widths and keeps heights.
    EXPECT_EQ(BinaryImageSampler::resample_image(image, 4, 2), BinaryImage::from_string("**..\n....\n"));

    BinaryImage full = BinaryImage::new_w_h(4, 4);
    // 0xFFFF sets all 16 bits of the 4 by 4 image.
    for (auto& w : full.pixels) w = 0xFFFFu;
    BinaryImage kept = full;
    // With overlay enabled, clear source pixels do not clear the destination, so a full image
    // stays full.
    BinaryImageSampler::resample_image_with_crop_to_image_overlay(image, {}, kept, {0, 0, 4, 4}, true);
    EXPECT_EQ(kept, full);
    BinaryImageSampler::resample_image_with_crop_to_image(image, {}, kept, {2, 2, 4, 4});
    // Without overlay the 2 by 2 region is overwritten: one pixel stays set and three are cleared.
    EXPECT_EQ(kept.area(), 16u - 3u);
    // A destination region running past the 4 by 4 image throws.
    EXPECT_THROW(BinaryImageSampler::resample_image_with_crop_to_image(image, {}, kept, {3, 3, 5, 5}),
                 Failure);
}

TEST(GrayscaleSampler, RedChannelInACentredSquare) {
    ColorImage image = ColorImage::new_w_h(2, 1);
    image.set_pixel(0, 0, {7, 1, 1, 255});
    image.set_pixel(1, 0, {9, 1, 1, 255});
    const GrayscaleSampler grey = GrayscaleSampler::new_with_size(image, 2);
    // The red channel is copied, and the single padding row goes below the image, filled with 255.
    EXPECT_EQ(grey.values, (std::vector<uint8_t>{7, 9, 255, 255}));
    const GrayscaleSampler same = GrayscaleSampler::new_with_size(ColorImage::new_w_h(2, 2), 2);
    // A default colour image has red 0 everywhere, and a square input needs no padding.
    EXPECT_EQ(same.values, (std::vector<uint8_t>{0, 0, 0, 0}));
}

}  // namespace
}  // namespace qv::clustering
