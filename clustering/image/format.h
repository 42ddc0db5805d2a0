#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "clustering/bound.h"
#include "clustering/color.h"
#include "clustering/failure.h"
#include "clustering/point.h"

namespace qv::clustering {

namespace clusters {
struct Clusters;
}
struct SampleStat;

// Row-major RGBA bytes; pixel (x, y) starts at byte (x + y*width)*4.
// Accessors check the byte index against the vector, not against width and height.
struct ColorImage {
    std::vector<uint8_t> pixels;
    size_t width = 0;
    size_t height = 0;

    static ColorImage new_w_h(size_t width, size_t height);

    Color get_pixel(size_t x, size_t y) const;
    void set_pixel(size_t x, size_t y, const Color& color);
    std::optional<Color> get_pixel_safe(int32_t x, int32_t y) const;
    std::optional<Color> get_pixel_at_point_safe(PointI32 p) const;
    Color sample_pixel_at(float x, float y) const;
    std::optional<Color> sample_pixel_at_safe(float x, float y) const;

    friend bool operator==(const ColorImage&, const ColorImage&) = default;
};

// The pixels of a colour image in row-major order.
class ColorImageIter {
  public:
    explicit ColorImageIter(const ColorImage& image) : image_(image), count_(image.width * image.height) {}
    std::optional<Color> next();

  private:
    const ColorImage& image_;
    size_t index_ = 0;
    size_t count_;
};

Color bilinear_interpolate(const ColorImage& image, float x, float y);
std::optional<Color> bilinear_interpolate_safe(const ColorImage& image, float x, float y);

// Packed bit image: bit i = y*width + x lives in word i/32 at bit i%32 (LSB first);
// bits of the last word beyond width*height stay zero.
struct BinaryImage {
    std::vector<uint32_t> pixels;
    size_t width = 0;
    size_t height = 0;

    static BinaryImage new_w_h(size_t width, size_t height);

    size_t bit_count() const { return width * height; }

    // The bit accessors sit in every pixel loop of the clustering, so they are inline.
    bool get_pixel(size_t x, size_t y) const { return get_pixel_index(y * width + x); }
    void set_pixel(size_t x, size_t y, bool on) { set_pixel_index(y * width + x, on); }
    bool get_pixel_at(PointI32 p) const;
    void set_pixel_at(PointI32 p, bool on);
    bool get_pixel_index(size_t i) const {
        if (i >= bit_count())
            fail_index("bit", i, bit_count());
        return (pixels[i / 32] >> (i % 32)) & 1u;
    }
    void set_pixel_index(size_t i, bool on) {
        if (i >= bit_count())
            fail_index("bit", i, bit_count());
        const uint32_t mask = 1u << (i % 32);
        if (on) {
            pixels[i / 32] |= mask;
        } else {
            pixels[i / 32] &= ~mask;
        }
    }
    bool get_pixel_safe(int32_t x, int32_t y) const;
    bool get_pixel_at_safe(PointI32 p) const;
    bool set_pixel_safe(int32_t x, int32_t y, bool on);
    bool set_pixel_at_safe(PointI32 p, bool on);

    uint64_t area() const;
    // Index of the first bit in [from, end) equal to `value`, or `end`; a word at a time.
    size_t next_bit(size_t from, size_t end, bool value) const;
    BoundingRect bounding_rect() const;
    BinaryImage crop_with_rect(const BoundingRect& rect) const;
    BinaryImage crop() const;
    BinaryImage uncrop(size_t new_width, size_t new_height) const;
    void paste_from(const BinaryImage& other, PointI32 offset);
    BinaryImage rotate(double angle) const;
    ColorImage to_color_image() const;
    // '*' sets a pixel, any other character clears it; one line per row.
    static BinaryImage from_string(std::string_view text);
    // One line per row: '*' set, '-' clear, every row ended by a line feed.
    std::string to_string() const;

    // Bit-image operations (shape/operations.cpp).
    BinaryImage negative() const;
    static BinaryImage diff(const BinaryImage& a, const BinaryImage& b);
    // `union` is a keyword; this is the pixel-wise or.
    static BinaryImage union_(const BinaryImage& a, const BinaryImage& b);
    static BinaryImage intersect(const BinaryImage& a, const BinaryImage& b);
    static uint64_t diff_and_count(const BinaryImage& a, const BinaryImage& b);
    BinaryImage stroke(uint32_t s) const;
    // Size measure of the shape from its clusters' stroke widths (shape/operations.cpp).
    uint64_t significance(uint64_t a, uint32_t b) const;
    static uint64_t clustered_diff(const BinaryImage& a, const BinaryImage& b);
    std::pair<BinaryImage, SampleStat> to_skeleton() const;

    // Connected components of the set pixels (clusters.cpp): 4-connected, plus
    // corner-connected when `diagonal`.
    clusters::Clusters to_clusters(bool diagonal) const;

    friend bool operator==(const BinaryImage&, const BinaryImage&) = default;
};

}  // namespace qv::clustering
