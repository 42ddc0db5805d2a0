/*
 * Builds and reads back the coarse-to-fine byte code of a 128 x 128 image. Encoding repeatedly
 * halves the image down to one pixel, then writes the levels coarsest first. Decoding rebuilds
 * only the finest level, which is always the last block of bytes. The two accessors slice out the
 * small early levels and stop with a Failure when the code is too short.
 */
#include "clustering/image/embedding.h"

#include "clustering/failure.h"
#include "clustering/shape/encoding.h"

namespace qv::clustering {

namespace {

// 128 * 128 * 3 = 49152 bytes: the size of the finest level, which always comes last.
constexpr size_t kFinestLevelBytes = ImageEmbedding::kSide * ImageEmbedding::kSide * 3;

// Takes the side from the width alone, so it expects a square image with an even side. Each output
// pixel is the truncated mean of a 2x2 block: channels 1, 2, 2, 2 give 7 >> 2 = 1.
ColorImage halve(const ColorImage& image) {
    const size_t side = image.width / 2;
    ColorImage half = ColorImage::new_w_h(side, side);
    for (size_t y = 0; y < side; ++y) {
        for (size_t x = 0; x < side; ++x) {
            const Color a = image.get_pixel(2 * x, 2 * y), b = image.get_pixel(2 * x + 1, 2 * y);
            const Color c = image.get_pixel(2 * x, 2 * y + 1), d = image.get_pixel(2 * x + 1, 2 * y + 1);
            const auto mean = [](unsigned p, unsigned q, unsigned r, unsigned s) {
                return uint8_t((p + q + r + s) >> 2);
            };
            half.set_pixel(x, y,
                           {mean(a.r, b.r, c.r, d.r), mean(a.g, b.g, c.g, d.g), mean(a.b, b.b, c.b, d.b),
                            mean(a.a, b.a, c.a, d.a)});
        }
    }
    return half;
}

std::span<const uint8_t> byte_range(const std::vector<uint8_t>& values, size_t from, size_t to) {
    // Checks the end against the vector so that a short embedding stops with a message.
    if (values.size() < to) {
        fail("range end index " + std::to_string(to) + " out of range for slice of length " +
             std::to_string(values.size()));
    }
    return std::span<const uint8_t>(values).subspan(from, to - from);
}

}  // namespace

ImageEmbedding ImageEmbedding::encode(ColorImage image) {
    assert_equal(image.width, kSide);
    assert_equal(image.height, kSide);
    std::vector<ColorImage> pyramid;
    pyramid.push_back(std::move(image));
    while (pyramid.back().width > 1) pyramid.push_back(halve(pyramid.back()));

    ImageEmbedding embedding;
    // Exact size: the levels hold 1 + 4 + ... + 4^7 = 21845 pixels, times 3 bytes is 65535 =
    // 128*128*4 - 1.
    embedding.values.reserve(kSide * kSide * 4 - 1);
    for (auto level = pyramid.rbegin(); level != pyramid.rend(); ++level) {
        for (const PointI32& cell : centre_spiral_order(level->width)) {
            const Color c = level->get_pixel(size_t(cell.x), size_t(cell.y));
            embedding.values.insert(embedding.values.end(), {c.r, c.g, c.b});
        }
    }
    return embedding;
}

ColorImage ImageEmbedding::decode() const {
    if (values.size() < kFinestLevelBytes)
        fail_index("embedding", kFinestLevelBytes, values.size());
    ColorImage image = ColorImage::new_w_h(kSide, kSide);
    // The finest level starts 49152 bytes before the end. Alpha is not stored, so every decoded
    // pixel is made opaque.
    size_t at = values.size() - kFinestLevelBytes;
    for (const PointI32& cell : centre_spiral_order(kSide)) {
        image.set_pixel(size_t(cell.x), size_t(cell.y), {values[at], values[at + 1], values[at + 2], 255});
        at += 3;
    }
    return image;
}

std::span<const uint8_t> ImageEmbedding::values_1st() const {
    return byte_range(values, 3, 15);
}

std::span<const uint8_t> ImageEmbedding::values_2nd() const {
    return byte_range(values, 15, 63);
}

}  // namespace qv::clustering
