#pragma once
// The small image-math kit of the pipeline (router statistics and scoring):
// per-channel resampling, a 3x3 box blur, separable symmetric float blurs and the Sobel
// gradient magnitude. Every filter extends the image edge by repeating border
// pixels. Loops run over contiguous rows so the compiler can vectorise them.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace qv::ImageFilters {

// Resamples a 4-channel 8-bit image (each channel on its own, no premultiplication)
// with a Lanczos-3 kernel widened on reduction so that it also low-passes.
// `source` holds at least width * height * 4 bytes; both target sides are at least 1.
std::vector<std::uint8_t> resampleRGBA8(std::span<const std::uint8_t> source, std::int64_t width,
                                        std::int64_t height, std::int64_t targetWidth,
                                        std::int64_t targetHeight);

// Per-channel mean of each 3x3 neighbourhood of a 4-channel 8-bit image, rounded to nearest.
std::vector<std::uint8_t> boxBlur3x3RGBA8(std::span<const std::uint8_t> source, std::int64_t width,
                                          std::int64_t height);

// Fills the `radius` pixels before and after a row of `values` floats (`channels`
// interleaved per pixel) with copies of its end pixels; `row` points at the row's
// first value, inside storage that has that room on both sides.
void repeatRowEnds(float* row, std::size_t values, std::size_t channels, std::size_t radius);

// An 11-tap symmetric kernel given by half of it: `[0]` is the centre tap, `[d]` the
// tap d pixels away on either side. The fixed size lets the blurs keep every sum in
// registers across the taps.
inline constexpr std::size_t kSymmetricRadius = 5;
using SymmetricTaps = std::array<float, kSymmetricRadius + 1>;

// Convolves each channel of a row padded by kSymmetricRadius pixels, as repeatRowEnds
// leaves it, with `half`. `out` holds `values` floats and must not alias the row.
void blurRowSymmetric(const float* paddedRow, std::size_t values, std::size_t channels, const SymmetricTaps& half,
                      float* out);

// The same kernel down a column of rows: `rows[kSymmetricRadius + d]` is the row d
// rows away from the one being made (the caller repeats the border rows).
void blurRowsSymmetric(const float* const* rows, std::size_t values, const SymmetricTaps& half, float* out);

// sqrt(gx^2 + gy^2) of the 3x3 Sobel pair, gx = right column minus left column
// (weights 1, 2, 1) and gy = bottom row minus top row.
std::vector<float> sobelMagnitude(std::span<const float> plane, std::int64_t width, std::int64_t height);

// The same magnitude for one row of `width` values, from the rows above, at and
// below it, each padded with one repeated border value at either end (the caller
// also repeats the border rows).
void sobelMagnitudeRow(const float* paddedTop, const float* paddedMid, const float* paddedBottom,
                       std::int64_t width, float* out);

}  // namespace qv::ImageFilters
