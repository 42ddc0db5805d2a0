#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "clustering/bound.h"
#include "clustering/image/format.h"

namespace qv::clustering {

// Nearest-neighbour resampling of a bit image into a square. Coordinates are signed
// 32-bit and divisions truncate; an empty crop rectangle means the whole image.
struct BinaryImageSampler {
    BinaryImage image;

    static BinaryImageSampler new_(const BinaryImage& image);
    static BinaryImageSampler new_with_size(const BinaryImage& image, size_t size);
    static BinaryImageSampler new_with_size_crop(const BinaryImage& image, size_t size,
                                                 const BoundingRect& crop);

    // The crop centred in a square of its longer side, stretched to size x size.
    static BinaryImage resample_square_image(const BinaryImage& image, const BoundingRect& crop, size_t size);
    static BinaryImage resample_image(const BinaryImage& image, size_t width, size_t height);
    static BinaryImage resample_image_with_crop(const BinaryImage& image, const BoundingRect& crop,
                                                size_t width, size_t height);
    static void resample_image_with_crop_to_image(const BinaryImage& image, const BoundingRect& crop,
                                                  BinaryImage& target, const BoundingRect& target_rect);
    // With `overlay` pixels are only ever added to the target.
    static void resample_image_with_crop_to_image_overlay(const BinaryImage& image, const BoundingRect& crop,
                                                          BinaryImage& target,
                                                          const BoundingRect& target_rect, bool overlay);

    BoundingRect bounding_rect() const { return image.bounding_rect(); }
    // Set pixels with left <= x < right and top <= y < bottom.
    uint64_t sample(size_t left, size_t top, size_t right, size_t bottom) const;
};

// The red channel of a colour image resampled to a size x size square; cells outside
// the centred image are 255.
struct GrayscaleSampler {
    std::vector<uint8_t> values;
    size_t size = 0;

    static GrayscaleSampler new_with_size(const ColorImage& image, size_t size);
    // The ink (255 - value) over left <= x < right, top <= y < bottom, divided by 255.
    uint64_t sample(size_t left, size_t top, size_t right, size_t bottom) const;
};

}  // namespace qv::clustering
