#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "clustering/image/format.h"
#include "clustering/point.h"

namespace qv::clustering {

// How a cluster outline is reduced before it is handed on.
enum class PathSimplifyMode : uint8_t {
    None = 0,     // the raw walked polygon
    Polygon = 1,  // staircase removed, penalties limited
    Spline = 2,   // the Polygon outline, smoothed and fitted with cubic segments
};

// An ordered point list; a closed path repeats its first point as its last.
template <typename P>
struct Path {
    std::vector<P> path;

    Path() = default;
    explicit Path(std::vector<P> points) : path(std::move(points)) {}

    void add(P p) { path.push_back(p); }
    size_t len() const { return path.size(); }
    bool is_empty() const { return path.empty(); }

    void offset(P by) {
        for (auto& p : path) p += by;
    }

    Path<PointF64> to_path_f64() const {
        Path<PointF64> out;
        out.path.reserve(path.size());
        for (const auto& p : path) out.path.push_back(p.to_point_f64());
        return out;
    }

    // The walked outline of the set pixels (integer paths only): clockwise for outer
    // boundaries, counter-clockwise for holes. Empty when no pixel is set.
    static Path image_to_path(const BinaryImage& image, bool clockwise, PathSimplifyMode mode);

    // Staircase removal then penalty limiting (integer paths only).
    Path simplify(bool clockwise) const;

    // Corner-preserving subdivision smoothing of a closed path.
    Path<PointF64> smooth(double corner_threshold, double outset_ratio, double segment_length,
                          size_t max_iterations) const;

    // Polygon reduction of a closed path; no path when its box is below `tolerance`.
    std::optional<Path> reduce(double tolerance) const;

    friend bool operator==(const Path&, const Path&) = default;
};

using PathI32 = Path<PointI32>;
using PathF64 = Path<PointF64>;

template <>
PathI32 PathI32::image_to_path(const BinaryImage& image, bool clockwise, PathSimplifyMode mode);
template <>
PathI32 PathI32::simplify(bool clockwise) const;

extern template struct Path<PointI32>;
extern template struct Path<PointF64>;

}  // namespace qv::clustering
