#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "clustering/image/format.h"
#include "clustering/path/paths.h"
#include "clustering/point.h"

namespace qv::clustering {

// A chain of cubic segments as one list: start, then (control1, control2, end) per segment.
struct Spline {
    std::vector<PointF64> points;

    Spline() = default;
    explicit Spline(PointF64 start) : points{start} {}

    void add(PointF64 control1, PointF64 control2, PointF64 end);
    size_t len() const { return points.size(); }
    bool is_empty() const { return points.empty(); }
    void offset(PointF64 by) {
        for (auto& p : points) p += by;
    }

    static Spline from_path_f64(const PathF64& path, double splice_threshold);
    static Spline from_image(const BinaryImage& image, bool clockwise, double corner_threshold,
                             double outset_ratio, double segment_length, size_t max_iterations,
                             double splice_threshold);

    // Views of four points starting at 3k, as many as whole windows fit.
    std::vector<std::span<const PointF64, 4>> get_control_points() const;

    // SVG path data "M x y C ... [Z ]"; empty for a spline of at most three points.
    std::string to_svg_string(bool close, PointF64 offset, std::optional<uint32_t> precision) const;

    friend bool operator==(const Spline&, const Spline&) = default;
};

}  // namespace qv::clustering
