#pragma once
// The small image-math kit of the pipeline (router statistics and scoring):
// per-channel resampling, a 3x3 box blur, separable float blurs and the Sobel
// gradient magnitude. Every filter extends the image edge by repeating border
// pixels. Loops run over contiguous rows so the compiler can vectorise them.

#include <cstdint>
#include <span>
#include <vector>

namespace qv::ImageFilters {

// Resamples a 4-channel 8-bit image (each channel on its own, no premultiplication)
// with a Lanczos-3 kernel widened on reduction so that it also low-passes.
// `source` holds at least width * height * 4 bytes; both target sides are at least 1.
std::vector<std::uint8_t> resampleRGBA8(std::span<const std::uint8_t> source, std::int64_t width,
                                        std::int64_t height, std::int64_t targetWidth, std::int64_t targetHeight);

// Per-channel mean of each 3x3 neighbourhood of a 4-channel 8-bit image, rounded to nearest.
std::vector<std::uint8_t> boxBlur3x3RGBA8(std::span<const std::uint8_t> source, std::int64_t width,
                                          std::int64_t height);

// A horizontal then a vertical pass of the same odd-length taps over a float plane.
std::vector<float> separableBlur(std::span<const float> plane, std::int64_t width, std::int64_t height,
                                 std::span<const float> taps);

// sqrt(gx^2 + gy^2) of the 3x3 Sobel pair, gx = right column minus left column
// (weights 1, 2, 1) and gy = bottom row minus top row.
std::vector<float> sobelMagnitude(std::span<const float> plane, std::int64_t width, std::int64_t height);

}  // namespace qv::ImageFilters
