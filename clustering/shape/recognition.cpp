// Reference figures and shape recognisers of the geometry module.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "clustering/clusters.h"
#include "clustering/failure.h"
#include "clustering/shape/geometry.h"
#include "clustering/shape/rasterizer.h"

namespace qv::clustering {

namespace {

// Clamps a possibly negative dimension to zero for image allocation.
size_t side(int32_t v) {
    return v > 0 ? size_t(v) : 0;
}

bool within_limit_against(const BinaryImage& shape, const BinaryImage& figure, uint64_t limit) {
    return diff_clusters_within_limit(BinaryImage::diff(shape, figure), limit);
}

}  // namespace

BinaryImage Shape::rounded_rect(const BoundingRect& rect, int32_t radius) {
    const int32_t w = rect.width(), h = rect.height();
    BinaryImage image = BinaryImage::new_w_h(side(w), side(h));
    if (w <= 0 || h <= 0)
        return image;
    // The corner radius is clamped to the range 0 to half the shorter side. Each pixel centre is
    // compared with its nearest point in the rectangle inset by e, so a radius of 0 fills the
    // whole rectangle. For a 10x10 box with radius 3, pixel (0,0) is dropped (12.5 > 9) and pixel
    // (5,0) is kept (6.25 <= 9).
    const double e = std::min(double(std::max(radius, 0)), std::min(w, h) * 0.5);
    const auto clamp = [](double v, double lo, double hi) { return std::min(std::max(v, lo), hi); };
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            const double dx = cx - clamp(cx, e, w - e), dy = cy - clamp(cy, e, h - e);
            if (dx * dx + dy * dy <= e * e)
                image.set_pixel(size_t(x), size_t(y), true);
        }
    }
    return image;
}

BinaryImage Shape::circle(int32_t width, int32_t height) {
    BinaryImage image = BinaryImage::new_w_h(side(width), side(height));
    const int32_t d = std::min(width, height);
    if (d <= 0)
        return image;
    // Uses the shorter side d as the diameter; outer is d rounded up by half. With d = 5, outer is
    // 3, so offset (2,1), at distance 2.24 rounded to 2, is kept and (2,2), at distance 2.83
    // rounded to 3, is dropped. Pixels outside the image are skipped.
    const int32_t r = d / 2, outer = d - r;
    const int32_t cx = width / 2, cy = height / 2;
    for (int32_t dy = -r; dy <= r; ++dy) {
        for (int32_t dx = -r; dx <= r; ++dx) {
            if (std::round(std::sqrt(double(dx * dx + dy * dy))) < outer)
                image.set_pixel_safe(cx + dx, cy + dy, true);
        }
    }
    return image;
}

BinaryImage Shape::ellipse(int32_t width, int32_t height) {
    BinaryImage image = BinaryImage::new_w_h(side(width), side(height));
    if (width <= 0 || height <= 0)
        return image;
    // The squared semi-axes use integer division before conversion. The test uses pixel
    // coordinates relative to (width/2, height/2), not pixel centres, and excludes points exactly
    // on the ellipse.
    const double a2 = double(int64_t(width) * width / 4), b2 = double(int64_t(height) * height / 4);
    const int32_t cx = width / 2, cy = height / 2;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const double dy = y - cy, dx = x - cx;
            if (std::sqrt(dy * dy / b2 + dx * dx / a2) < 1)
                image.set_pixel(size_t(x), size_t(y), true);
        }
    }
    return image;
}

bool diff_clusters_within_limit(const BinaryImage& difference, uint64_t limit) {
    int64_t sum = 0;
    for (const auto& cluster : difference.to_clusters(false).clusters) {
        const int64_t a = int64_t(cluster.points.size());
        const int64_t p = int64_t(Shape::image_boundary_list(cluster.to_binary_image()).size());
        // Each cluster costs at least a + 1, since p never exceeds a, so the sum only rises and
        // the first excess is final. A single pixel costs 2, an n-pixel line costs n + 1, and a
        // 3x3 block costs 27 - 16 + 1 = 12.
        sum += 3 * a - 2 * p + 1;
        if (sum > int64_t(limit))
            return false;
    }
    return true;
}

bool Shape::is_ellipse() const {
    const size_t w = image.width, h = image.height;
    // Rejects an image only when both sides are under 5 pixels.
    if (w < 5 && h < 5)
        return false;
    const int corners = int(image.get_pixel(0, 0)) + int(image.get_pixel(w - 1, 0)) +
                        int(image.get_pixel(w - 1, h - 1)) + int(image.get_pixel(0, h - 1));
    // A shape with two or more of its four corner pixels set is rejected before any comparison.
    if (corners > 1)
        return false;
    // The limit is half the box area, so a 10x8 box allows a cost of 40.
    return within_limit_against(image, ellipse(int32_t(w), int32_t(h)), w * h / 2);
}

bool Shape::is_circle() const {
    const int64_t w = int64_t(image.width), h = int64_t(image.height);
    // Requires the sides to differ by at most a quarter of the longer one, using integer division.
    // A 20x16 box passes (5 >= 4), while a 20x14 box fails (5 < 6).
    if (std::max(w, h) / 4 < std::abs(w - h))
        return false;
    return is_ellipse();
}

bool Shape::is_isosceles_triangle() const {
    const size_t w = image.width, h = image.height;
    if (w < 3 && h < 3)
        return false;
    BinaryImage figure = BinaryImage::new_w_h(w, h);
    const int32_t iw = int32_t(w), ih = int32_t(h);
    // The apex is at the top middle and the base corners lie one row below the image, so the
    // rasteriser drops those out-of-range pixels. The limit is a third of the box area.
    rasterize_triangle({0, ih}, {iw / 2, 0}, {iw, ih}, figure);
    return within_limit_against(image, figure, w * h / 3);
}

bool Shape::is_quadrilateral() const {
    const size_t w = image.width, h = image.height;
    CompoundPath outline =
        clusters::Cluster::image_to_compound_path({0, 0}, image, PathSimplifyMode::None, 0, 0, 0, 0);
    outline.remove_holes();
    const CompoundPath reduced = outline.reduce(double(std::min(w, h)));
    if (reduced.paths.empty())
        return false;
    const auto* path = std::get_if<PathI32>(&reduced.paths.front());
    // Fails when the first reduced path is not an integer path.
    if (path == nullptr)
        fail("internal error: entered unreachable code");
    // A closed outline of four corners repeats its first point: five points at least.
    if (path->len() < 5)
        return false;
    const auto& p = path->path;
    BinaryImage figure = BinaryImage::new_w_h(w, h);
    // Fans two triangles from the first corner over the second and third, then the third and
    // fourth, shifting x or y by -1 depending on the vertex. Only the first four points are used,
    // and the limit is a sixth of the box area.
    rasterize_triangle({p[0].x - 1, p[0].y}, {p[1].x - 1, p[1].y - 1}, {p[2].x, p[2].y - 1}, figure);
    rasterize_triangle({p[0].x - 1, p[0].y}, {p[2].x, p[2].y - 1}, {p[3].x, p[3].y - 1}, figure);
    return within_limit_against(image, figure, w * h / 6);
}

}  // namespace qv::clustering
