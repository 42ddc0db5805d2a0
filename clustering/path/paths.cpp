/*
 * Traces a binary image's outline into an integer path, using PathWalker for the trace, and can
 * simplify it with PathSimplify. The last lines instantiate Path for both point types.
 */
#include "clustering/path/paths.h"

#include <bit>

#include "clustering/path/simplify.h"
#include "clustering/path/walker.h"

namespace qv::clustering {

namespace {

// Top-left corner of the first set pixel in row-major order (the first boundary pixel).
std::optional<PointI32> first_set_pixel(const BinaryImage& image) {
    for (size_t k = 0; k < image.pixels.size(); ++k) {
        if (image.pixels[k] == 0)
            continue;
        // Each word is read as 32 pixels with the lowest bit first. The trailing-zero count
        // therefore gives the linear pixel index, which is then split into column and row.
        const size_t i = k * 32 + size_t(std::countr_zero(image.pixels[k]));
        return PointI32{int32_t(i % image.width), int32_t(i / image.width)};
    }
    return std::nullopt;
}

}  // namespace

template <>
PathI32 PathI32::image_to_path(const BinaryImage& image, bool clockwise, PathSimplifyMode mode) {
    PathI32 walked;
    const auto start = first_set_pixel(image);
    if (!start)
        return walked;
    PathWalker walker(image, *start, clockwise);
    while (auto p = walker.next()) walked.add(*p);
    // Only Polygon simplifies here; None and Spline both return the raw walked outline.
    if (mode == PathSimplifyMode::Polygon) {
        return PathSimplify::limit_penalties(PathSimplify::remove_staircase(walked, clockwise));
    }
    return walked;
}

template <>
PathI32 PathI32::simplify(bool clockwise) const {
    return PathSimplify::limit_penalties(PathSimplify::remove_staircase(*this, clockwise));
}

template struct Path<PointI32>;
template struct Path<PointF64>;

}  // namespace qv::clustering
