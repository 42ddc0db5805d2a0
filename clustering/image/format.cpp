/*
 * Implements the two image types. One is an RGBA byte image with checked pixel access and bilinear
 * sampling. The other is a packed one-bit image with checked bit access, a word-at-a-time bit
 * search, cropping, centring, pasting, rotation and text conversion. Both constructors test the
 * pixel count against a size limit before allocating. Every read or write ends in an index check
 * that throws a Failure. The safe variants first test coordinates against width and height, and
 * outside the image they answer empty or false.
 */
#include "clustering/image/format.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

#include "clustering/failure.h"

namespace qv::clustering {

namespace {

size_t checked_product(size_t a, size_t b, size_t limit, const char* what) {
    // Tests b against limit / a instead of multiplying, so the check itself cannot overflow. A
    // zero side gives an empty image.
    if (a != 0 && b > limit / a)
        fail(std::string("capacity overflow: ") + what);
    return a * b;
}

}  // namespace

// ---- ColorImage ----

ColorImage ColorImage::new_w_h(size_t width, size_t height) {
    // The count is capped at this byte limit divided by 4, so count * 4 bytes never overflows.
    constexpr size_t kMaxBytes = size_t(std::numeric_limits<ptrdiff_t>::max());
    const size_t count = checked_product(width, height, kMaxBytes / 4, "colour image size");
    ColorImage image;
    image.pixels.assign(count * 4, 0);
    image.width = width;
    image.height = height;
    return image;
}

Color ColorImage::get_pixel(size_t x, size_t y) const {
    const size_t at = (x + y * width) * 4;
    // The second test catches an index that wrapped past the top of size_t.
    if (at + 3 >= pixels.size() || at + 3 < at)
        fail_index("colour pixel", at + 3, pixels.size());
    return Color(pixels[at], pixels[at + 1], pixels[at + 2], pixels[at + 3]);
}

void ColorImage::set_pixel(size_t x, size_t y, const Color& color) {
    const size_t at = (x + y * width) * 4;
    const uint8_t bytes[4] = {color.r, color.g, color.b, color.a};
    for (size_t k = 0; k < 4; ++k) {
        if (at + k >= pixels.size())
            fail_index("colour pixel", at + k, pixels.size());
        pixels[at + k] = bytes[k];
    }
}

std::optional<Color> ColorImage::get_pixel_safe(int32_t x, int32_t y) const {
    // Rejecting negatives first keeps the size_t casts from turning them into huge values that
    // could wrap.
    if (x < 0 || y < 0 || size_t(y) >= height || size_t(x) >= width)
        return std::nullopt;
    return get_pixel(size_t(x), size_t(y));
}

std::optional<Color> ColorImage::get_pixel_at_point_safe(PointI32 p) const {
    return get_pixel_safe(p.x, p.y);
}

Color ColorImage::sample_pixel_at(float x, float y) const {
    return bilinear_interpolate(*this, x, y);
}

std::optional<Color> ColorImage::sample_pixel_at_safe(float x, float y) const {
    return bilinear_interpolate_safe(*this, x, y);
}

std::optional<Color> ColorImageIter::next() {
    if (index_ >= count_)
        return std::nullopt;
    const size_t i = index_++;
    // Turns the row-major index back into coordinates. For width 3, index 7 is (1, 2).
    return image_.get_pixel(i % image_.width, i / image_.width);
}

Color bilinear_interpolate(const ColorImage& image, float x, float y) {
    // Negative coordinates clamp to column or row 0.
    const auto index = [](float v) { return v < 0 ? size_t(0) : size_t(v); };
    // On an integer coordinate floor equals ceil, so fx is 0 and only one column is read. For x =
    // 1.25 the columns are 1 and 2 with fx = 0.25. With fy = 0 and values 100 and 200, the channel
    // is 100*0.75 + 200*0.25 = 125.
    const size_t x0 = index(std::floor(x)), x1 = index(std::ceil(x));
    const size_t y0 = index(std::floor(y)), y1 = index(std::ceil(y));
    const float fx = x - std::floor(x);
    const float fy = y - std::floor(y);
    const Color c00 = image.get_pixel(x0, y0);
    const Color c01 = image.get_pixel(x0, y1);
    const Color c10 = image.get_pixel(x1, y0);
    const Color c11 = image.get_pixel(x1, y1);
    const auto channel = [&](uint8_t v00, uint8_t v01, uint8_t v10, uint8_t v11) {
        const float v =
            float(v11) * fx * fy +
            (float(v01) * (1 - fx) * fy + (float(v00) * (1 - fx) * (1 - fy) + float(v10) * fx * (1 - fy)));
        // Truncation toward zero, capped at 255 (NaN and negatives give 0).
        if (!(v > 0))
            return uint8_t(0);
        return v >= 255 ? uint8_t(255) : uint8_t(v);
    };
    return Color(channel(c00.r, c01.r, c10.r, c11.r), channel(c00.g, c01.g, c10.g, c11.g),
                 channel(c00.b, c01.b, c10.b, c11.b), channel(c00.a, c01.a, c10.a, c11.a));
}

std::optional<Color> bilinear_interpolate_safe(const ColorImage& image, float x, float y) {
    // The limit width - 1 keeps ceil(x) inside the image. signbit also rejects -0.0.
    if (std::signbit(x) || std::signbit(y) || x > float(image.width) - 1 || y > float(image.height) - 1) {
        return std::nullopt;
    }
    return bilinear_interpolate(image, x, y);
}

// ---- BinaryImage ----

BinaryImage BinaryImage::new_w_h(size_t width, size_t height) {
    // The bit limit leaves room for the rounding up by 31 below.
    const size_t bits =
        checked_product(width, height, std::numeric_limits<size_t>::max() - 31, "bit image size");
    BinaryImage image;
    // Rounds up to whole words: 33 bits take 2 words. Every bit starts clear, including the spare
    // bits of the last word.
    image.pixels.assign((bits + 31) / 32, 0u);
    image.width = width;
    image.height = height;
    return image;
}

size_t BinaryImage::next_bit(size_t from, size_t end, bool value) const {
    // Clamping end to bit_count means a search for clear bits never reports the spare zero bits of
    // the last word.
    end = std::min(end, bit_count());
    while (from < end) {
        const size_t word = from / 32, shift = from % 32;
        // Inverting the word when searching for clear bits lets one trailing-zero count serve both
        // cases. The shift drops the bits before `from`.
        const uint32_t bits = (value ? pixels[word] : ~pixels[word]) >> shift;
        if (bits != 0)
            return std::min(end, from + size_t(std::countr_zero(bits)));
        // No match in this word: continue at the start of the next word.
        from += 32 - shift;
    }
    return end;
}

bool BinaryImage::get_pixel_at(PointI32 p) const {
    return get_pixel(size_t(int64_t(p.x)), size_t(int64_t(p.y)));
}

void BinaryImage::set_pixel_at(PointI32 p, bool on) {
    set_pixel(size_t(int64_t(p.x)), size_t(int64_t(p.y)), on);
}

bool BinaryImage::get_pixel_safe(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || size_t(y) >= height || size_t(x) >= width)
        return false;
    return get_pixel(size_t(x), size_t(y));
}

bool BinaryImage::get_pixel_at_safe(PointI32 p) const {
    return get_pixel_safe(p.x, p.y);
}

bool BinaryImage::set_pixel_safe(int32_t x, int32_t y, bool on) {
    if (x < 0 || y < 0 || size_t(y) >= height || size_t(x) >= width)
        return false;
    set_pixel(size_t(x), size_t(y), on);
    return true;
}

bool BinaryImage::set_pixel_at_safe(PointI32 p, bool on) {
    return set_pixel_safe(p.x, p.y, on);
}

uint64_t BinaryImage::area() const {
    uint64_t total = 0;
    // A plain popcount is correct only because the spare bits of the last word stay zero.
    for (uint32_t word : pixels) total += uint64_t(std::popcount(word));
    return total;
}

BoundingRect BinaryImage::bounding_rect() const {
    BoundingRect rect;
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) {
            if (get_pixel(x, y))
                rect.add_x_y(int32_t(x), int32_t(y));
        }
    }
    return rect;
}

BinaryImage BinaryImage::crop_with_rect(const BoundingRect& rect) const {
    BinaryImage out = new_w_h(size_t(int64_t(rect.width())), size_t(int64_t(rect.height())));
    // The loops treat right and bottom as exclusive. An empty or inverted rect returns the blank
    // output without reading the source.
    if (rect.top >= rect.bottom || rect.left >= rect.right)
        return out;
    for (int32_t y = rect.top; y < rect.bottom; ++y) {
        for (int32_t x = rect.left; x < rect.right; ++x) {
            if (get_pixel(size_t(x), size_t(y)))
                out.set_pixel(size_t(x - rect.left), size_t(y - rect.top), true);
        }
    }
    return out;
}

BinaryImage BinaryImage::crop() const {
    return crop_with_rect(bounding_rect());
}

BinaryImage BinaryImage::uncrop(size_t new_width, size_t new_height) const {
    BinaryImage out = new_w_h(new_width, new_height);
    // Centres the old image: width 3 in new width 8 gives offset (8 - 3) / 2 = 2.
    const size_t ox = (new_width - width) / 2;
    const size_t oy = (new_height - height) / 2;
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) {
            if (get_pixel(x, y))
                out.set_pixel(x + ox, y + oy, true);
        }
    }
    return out;
}

void BinaryImage::paste_from(const BinaryImage& other, PointI32 offset) {
    for (size_t y = 0; y < other.height; ++y) {
        for (size_t x = 0; x < other.width; ++x) {
            // Only set pixels are copied, so the paste ORs into the existing bits and never clears
            // any.
            if (!other.get_pixel(x, y))
                continue;
            const int64_t tx = int64_t(x) + offset.x;
            const int64_t ty = int64_t(y) + offset.y;
            // The offset position becomes one linear index. Only a negative index is caught here;
            // set_pixel_index checks the upper end.
            const int64_t index = ty * int64_t(width) + tx;
            if (index < 0)
                fail_index("bit", uint64_t(index), bit_count());
            set_pixel_index(size_t(index), true);
        }
    }
}

BinaryImage BinaryImage::rotate(double angle) const {
    const double s = std::sin(angle), c = std::cos(angle);
    const double w = double(width), h = double(height);
    // The output is the bounding box of the rotated rectangle: a quarter turn of a 4x2 image gives
    // 2x4.
    const size_t new_width = size_t(std::round(std::abs(c) * w + std::abs(s) * h));
    const size_t new_height = size_t(std::round(std::abs(s) * w + std::abs(c) * h));
    BinaryImage out = new_w_h(new_width, new_height);
    const double mx = double(new_width) * 0.5, my = double(new_height) * 0.5;
    const double tx = double(int32_t(new_width) - int32_t(width)) * 0.5;
    const double ty = double(int32_t(new_height) - int32_t(height)) * 0.5;
    for (size_t i = 0; i < new_height; ++i) {
        for (size_t j = 0; j < new_width; ++j) {
            // Inverse mapping: each output pixel is rotated back about the output centre and
            // shifted by the size difference to a source pixel. Rounding gives the nearest source
            // pixel, and positions outside the source read as clear.
            const double di = double(i) - my, dj = double(j) - mx;
            const int32_t sx = int32_t(std::round(mx + (s * di + c * dj) - tx));
            const int32_t sy = int32_t(std::round(my + (c * di - s * dj) - ty));
            out.set_pixel(j, i, get_pixel_safe(sx, sy));
        }
    }
    return out;
}

ColorImage BinaryImage::to_color_image() const {
    ColorImage image = ColorImage::new_w_h(width, height);
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) {
            // Set pixels become opaque black and clear ones opaque white.
            image.set_pixel(x, y, get_pixel(x, y) ? Color(0, 0, 0, 255) : Color(255, 255, 255, 255));
        }
    }
    return image;
}

BinaryImage BinaryImage::from_string(std::string_view text) {
    std::vector<std::string_view> lines;
    size_t begin = 0;
    while (begin < text.size()) {
        size_t end = text.find('\n', begin);
        const bool last = end == std::string_view::npos;
        if (last)
            end = text.size();
        std::string_view line = text.substr(begin, end - begin);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        // A final line feed adds no empty row, because the loop ends once begin reaches the text
        // size.
        begin = last ? text.size() : end + 1;
    }
    // The first line fixes the width for every row.
    const size_t width = lines.empty() ? 0 : lines.front().size();
    BinaryImage image = new_w_h(width, lines.size());
    for (size_t row = 0; row < lines.size(); ++row) {
        size_t column = 0;
        for (size_t k = 0; k < lines[row].size(); ++k) {
            const auto byte = static_cast<unsigned char>(lines[row][k]);
            // Skipping continuation bytes makes each UTF-8 character one column.
            if ((byte & 0xC0) == 0x80)
                continue;  // continuation byte of a multi-byte character
            image.set_pixel_index(row * width + column, byte == '*');
            ++column;
        }
    }
    return image;
}

std::string BinaryImage::to_string() const {
    std::string text;
    // Exact size: each row has width characters plus a line feed.
    text.reserve((width + 1) * height);
    for (size_t y = 0; y < height; ++y) {
        for (size_t x = 0; x < width; ++x) text += get_pixel(x, y) ? '*' : '-';
        text += '\n';
    }
    return text;
}

}  // namespace qv::clustering
