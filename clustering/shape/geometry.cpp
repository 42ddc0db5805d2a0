/*
 * Finds the boundary pixels of a binary image and peels a shape from the outside in. is_boundary
 * makes the per-pixel decision, and the list, image and position functions scan the image with it
 * in a fixed order. erode_interior applies the same interior rule repeatedly to a working copy.
 * to_skeleton forwards to BinaryImage.
 */
#include "clustering/shape/geometry.h"

#include <cstdint>

namespace qv::clustering {

namespace {

// An unset pixel is never boundary.
bool is_boundary(const BinaryImage& image, size_t x, size_t y) {
    if (!image.get_pixel(x, y))
        return false;
    // Set pixels on the image border count as boundary at once, and this check also keeps the four
    // neighbour reads below inside the image.
    if (x == 0 || y == 0 || x + 1 >= image.width || y + 1 >= image.height)
        return true;
    return !(image.get_pixel(x - 1, y) && image.get_pixel(x + 1, y) && image.get_pixel(x, y - 1) &&
             image.get_pixel(x, y + 1));
}

}  // namespace

std::vector<PointI32> Shape::image_boundary_list(const BinaryImage& image) {
    return image_boundary_list_transpose(image, false);
}

// The set of points is the same for both orders; transpose only changes the sequence. For example,
// in a fully set 3x2 image every pixel touches the border, so all six points are returned.
std::vector<PointI32> Shape::image_boundary_list_transpose(const BinaryImage& image, bool transpose) {
    std::vector<PointI32> points;
    if (image.width < 1 || image.height < 1)
        return points;
    if (transpose) {
        for (size_t x = 0; x < image.width; ++x) {
            for (size_t y = 0; y < image.height; ++y) {
                if (is_boundary(image, x, y))
                    points.push_back({int32_t(x), int32_t(y)});
            }
        }
    } else {
        for (size_t y = 0; y < image.height; ++y) {
            for (size_t x = 0; x < image.width; ++x) {
                if (is_boundary(image, x, y))
                    points.push_back({int32_t(x), int32_t(y)});
            }
        }
    }
    return points;
}

// The returned boundary image has the input's size. first_position holds the first boundary pixel
// in row-major order and stays empty when there is none; count is the number of boundary pixels.
BoundaryWithPosition Shape::image_boundary_and_position_length(const BinaryImage& image) {
    BoundaryWithPosition result{BinaryImage::new_w_h(image.width, image.height), std::nullopt, 0};
    for (size_t y = 0; y < image.height; ++y) {
        for (size_t x = 0; x < image.width; ++x) {
            if (!is_boundary(image, x, y))
                continue;
            result.boundary.set_pixel(x, y, true);
            if (!result.first_position)
                result.first_position = PointI32{int32_t(x), int32_t(y)};
            ++result.count;
        }
    }
    return result;
}

BinaryImage Shape::image_boundary(const BinaryImage& image) {
    return image_boundary_and_position_length(image).boundary;
}

BinaryImage Shape::erode_interior(const BinaryImage& image, size_t n) {
    const size_t w = image.width, h = image.height;
    BinaryImage removed = BinaryImage::new_w_h(w, h);
    // An image with zero width or height yields an empty image.
    if (w * h == 0)
        return removed;
    // Pixels are copied into a byte buffer so they can be cleared between rounds without touching
    // the input.
    std::vector<uint8_t> work(w * h);
    for (size_t i = 0; i < w * h; ++i) work[i] = image.get_pixel_index(i);
    const auto set = [&](size_t x, size_t y) { return work[y * w + x] != 0; };
    std::vector<size_t> marked;
    // Each round first marks every non-interior set pixel against the current state and only then
    // clears them, so a removal never changes decisions within the same round. A 3x3 block loses
    // its ring of 8 in round 1 and its centre in round 2, and round 3 ends the loop.
    for (size_t round = 0; round < n; ++round) {
        marked.clear();
        for (size_t y = 0; y < h; ++y) {
            for (size_t x = 0; x < w; ++x) {
                if (!set(x, y))
                    continue;
                const bool interior = x > 0 && y > 0 && x + 1 < w && y + 1 < h && set(x - 1, y) &&
                                      set(x + 1, y) && set(x, y - 1) && set(x, y + 1);
                if (!interior)
                    marked.push_back(y * w + x);
            }
        }
        // The loop ends early once no set pixel remains, even if fewer than n rounds ran.
        if (marked.empty())
            break;
        for (size_t i : marked) {
            work[i] = 0;
            removed.set_pixel_index(i, true);
        }
    }
    return removed;
}

std::pair<BinaryImage, SampleStat> Shape::to_skeleton() const {
    return image.to_skeleton();
}

}  // namespace qv::clustering
