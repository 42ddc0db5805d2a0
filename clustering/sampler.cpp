/*
 * Resamples bit images and colour images onto grids by nearest neighbour and counts set pixels or
 * ink inside rectangles of the result. The BinaryImageSampler factories choose between keeping the
 * image, cutting out the crop, or resampling the crop centred in a square. GrayscaleSampler keeps
 * only the red channel of a centred square. The sample methods read half-open rectangles and
 * return 0 for empty ones.
 */
#include "clustering/sampler.h"

#include <algorithm>

#include "clustering/failure.h"

namespace qv::clustering {

namespace {

BoundingRect whole_or(const BoundingRect& crop, const BinaryImage& image) {
    // An empty crop stands for the whole image.
    if (!crop.is_empty())
        return crop;
    return {0, 0, int32_t(image.width), int32_t(image.height)};
}

}  // namespace

BinaryImageSampler BinaryImageSampler::new_(const BinaryImage& image) {
    return new_with_size_crop(image, std::max(image.width, image.height), {});
}

BinaryImageSampler BinaryImageSampler::new_with_size(const BinaryImage& image, size_t size) {
    return new_with_size_crop(image, size, {});
}

BinaryImageSampler BinaryImageSampler::new_with_size_crop(const BinaryImage& image, size_t size,
                                                          const BoundingRect& crop) {
    // Only square crops are accepted; the casts compare the two sides as 64-bit values.
    assert_equal(uint64_t(int64_t(crop.width())), uint64_t(int64_t(crop.height())));
    if (crop.is_empty()) {
        // With no crop, no scaling is needed when the image already is size x size, so it is kept
        // as it is.
        if (size == image.width && size == image.height)
            return {image};
        return {resample_square_image(image, crop, size)};
    }
    // A crop whose side already equals the target side is cut out without resampling.
    if (int64_t(size) == crop.width())
        return {image.crop_with_rect(crop)};
    return {resample_square_image(image, crop, size)};
}

BinaryImage BinaryImageSampler::resample_square_image(const BinaryImage& image, const BoundingRect& crop,
                                                      size_t size) {
    BinaryImage out = BinaryImage::new_w_h(size, size);
    const BoundingRect r = whole_or(crop, image);
    const int32_t rw = r.width(), rh = r.height(), m = std::max(rw, rh);
    // The shorter side is padded on both sides by half the difference. Example: a crop 4 wide and
    // 2 high at the origin gives m = 4 and top = -1, so rows -1 to 2 are read.
    const int32_t left = r.left - ((m - rw) >> 1), top = r.top - ((m - rh) >> 1);
    const int32_t s = int32_t(size);
    // Size 0 gives an empty image and skips the divisions by s.
    if (s <= 0)
        return out;
    for (int32_t i = 0; i < s; ++i) {
        for (int32_t j = 0; j < s; ++j) {
            // Truncating division maps target cells to source pixels. Example: m = 4 and s = 8
            // give source columns 0,0,1,1,2,2,3,3 counted from left.
            const int32_t sx = left + m * j / s, sy = top + m * i / s;
            out.set_pixel_index(size_t(i) * size + size_t(j), image.get_pixel_safe(sx, sy));
        }
    }
    return out;
}

BinaryImage BinaryImageSampler::resample_image(const BinaryImage& image, size_t width, size_t height) {
    return resample_image_with_crop(image, {}, width, height);
}

BinaryImage BinaryImageSampler::resample_image_with_crop(const BinaryImage& image, const BoundingRect& crop,
                                                         size_t width, size_t height) {
    BinaryImage out = BinaryImage::new_w_h(width, height);
    resample_image_with_crop_to_image_overlay(image, crop, out, {0, 0, int32_t(width), int32_t(height)},
                                              false);
    return out;
}

void BinaryImageSampler::resample_image_with_crop_to_image(const BinaryImage& image, const BoundingRect& crop,
                                                           BinaryImage& target,
                                                           const BoundingRect& target_rect) {
    resample_image_with_crop_to_image_overlay(image, crop, target, target_rect, false);
}

void BinaryImageSampler::resample_image_with_crop_to_image_overlay(const BinaryImage& image,
                                                                   const BoundingRect& crop,
                                                                   BinaryImage& target,
                                                                   const BoundingRect& target_rect,
                                                                   bool overlay) {
    const BoundingRect s = whole_or(crop, image);
    const int32_t th = target_rect.height(), tw = target_rect.width();
    if (th <= 0 || tw <= 0)
        return;
    for (int32_t i = 0; i < th; ++i) {
        for (int32_t j = 0; j < tw; ++j) {
            // x and y scale separately, so the crop is stretched rather than centred. Example: a
            // crop 10 wide read into tw = 5 takes every second column.
            const int32_t sx = s.left + s.width() * j / tw, sy = s.top + s.height() * i / th;
            // Row-major index into the whole target, kept in 64 bits so the product fits before
            // the negative check.
            const int64_t index =
                int64_t(target_rect.top + i) * int64_t(target.width) + (target_rect.left + j);
            if (index < 0)
                fail_index("bit", uint64_t(index), target.bit_count());
            const bool on = image.get_pixel_safe(sx, sy);
            // With overlay, source pixels that are off leave the target unchanged, so several
            // crops can be merged into one target.
            if (on) {
                target.set_pixel_index(size_t(index), true);
            } else if (!overlay) {
                target.set_pixel_index(size_t(index), false);
            }
        }
    }
}

uint64_t BinaryImageSampler::sample(size_t left, size_t top, size_t right, size_t bottom) const {
    uint64_t count = 0;
    if (top >= bottom || left >= right)
        return 0;
    for (size_t y = top; y < bottom; ++y) {
        for (size_t x = left; x < right; ++x) count += image.get_pixel(x, y);
    }
    return count;
}

GrayscaleSampler GrayscaleSampler::new_with_size(const ColorImage& image, size_t size) {
    GrayscaleSampler sampler;
    sampler.size = size;
    if (size == image.width && size == image.height) {
        sampler.values.resize(size * size);
        for (size_t k = 0; k < size * size; ++k) sampler.values[k] = image.get_pixel(k, 0).r;
        return sampler;
    }
    // Cells that get no colour from get_pixel_safe keep 255, which counts as no ink in sample.
    sampler.values.assign(size * size, 255);
    const int32_t w = int32_t(image.width), h = int32_t(image.height), m = std::max(w, h);
    // The offsets centre the image in an m x m square. Example: a 4 x 2 image at size 8 gives oy =
    // -1, so rows -1,-1,0,0,1,1,2,2 are read.
    const int32_t ox = -((m - w) / 2), oy = -((m - h) / 2);
    const int32_t s = int32_t(size);
    for (int32_t i = 0; i < s; ++i) {
        for (int32_t j = 0; j < s; ++j) {
            if (const auto c = image.get_pixel_safe(ox + m * j / s, oy + m * i / s)) {
                sampler.values[size_t(i) * size + size_t(j)] = c->r;
            }
        }
    }
    return sampler;
}

uint64_t GrayscaleSampler::sample(size_t left, size_t top, size_t right, size_t bottom) const {
    if (top >= bottom || left >= right)
        return 0;
    uint64_t ink = 0;
    for (size_t y = top; y < bottom; ++y) {
        for (size_t x = left; x < right; ++x) {
            const size_t i = y * size + x;
            if (i >= values.size())
                fail_index("grey value", i, values.size());
            // Each cell adds 255 minus its value, so a value of 0 is full ink.
            ink += 255u - values[i];
        }
    }
    // The division truncates: three cells of 0 give 765 / 255 = 3, and one cell of 128 gives 127 /
    // 255 = 0.
    return ink / 255;
}

}  // namespace qv::clustering
