/*
 * Builds a Spline from a closed float path. A Spline holds a start point followed by three points
 * per cubic segment. The path is cut at its splice points, each piece between consecutive cuts is
 * fitted with cubic segments, and their handles and end points are appended in order. from_image
 * runs the whole chain from a binary image, while get_control_points and to_svg_string read the
 * flat point list back as segments.
 */
#include "clustering/path/spline.h"

#include "clustering/failure.h"
#include "clustering/path/smooth.h"

namespace qv::clustering {

namespace {
constexpr double kPieceFitError = 10.0;
}

void Spline::add(PointF64 control1, PointF64 control2, PointF64 end) {
    points.push_back(control1);
    points.push_back(control2);
    points.push_back(end);
}

Spline Spline::from_path_f64(const PathF64& path, double splice_threshold) {
    const auto splice = SubdivideSmooth::find_splice_points(path, true, splice_threshold);
    const auto& p = path.path;
    const size_t c = p.size();
    // Paths of at most two points give a spline holding only the origin. Three points (two
    // distinct) give one segment whose three points all sit on p[1].
    if (c <= 2)
        return Spline(PointF64{0, 0});
    if (c == 3) {
        Spline s(p[0]);
        s.add(p[1], p[1], p[1]);
        return s;
    }
    const size_t d = c - 1;
    std::vector<size_t> cuts;
    for (size_t i = 0; i < splice.size(); ++i) {
        if (splice[i])
            cuts.push_back(i);
    }
    if (cuts.empty())
        cuts.push_back(0);
    // One cut cannot bound two pieces, so a second is added halfway round: d = 10 with a cut at 3
    // adds 8.
    if (cuts.size() == 1)
        cuts.push_back((cuts[0] + d / 2) % d);

    Spline spline(PointF64{0, 0});
    bool placed_start = false;
    std::vector<PointF64> piece;
    for (size_t k = 0; k < cuts.size(); ++k) {
        const size_t a = cuts[k];
        const size_t b = cuts[(k + 1) % cuts.size()];
        piece.clear();
        // A piece runs from one cut to the next inclusive, so neighbouring pieces share their cut
        // point. The last piece wraps past the end back to the first cut and closes the curve.
        if (b >= a) {
            piece.assign(p.begin() + ptrdiff_t(a), p.begin() + ptrdiff_t(b) + 1);
        } else {
            piece.assign(p.begin() + ptrdiff_t(a), p.begin() + ptrdiff_t(d));
            piece.insert(piece.end(), p.begin(), p.begin() + ptrdiff_t(b) + 1);
        }
        const auto segments = SubdivideSmooth::fit_points_with_beziers(piece, kPieceFitError);
        if (segments.empty())
            continue;
        if (!placed_start) {
            // The spline's start point is the start of the first fitted segment.
            spline.points.front() = segments.front().start;
            placed_start = true;
        }
        for (const auto& s : segments) spline.add(s.control1, s.control2, s.end);
    }
    return spline;
}

Spline Spline::from_image(const BinaryImage& image, bool clockwise, double corner_threshold,
                          double outset_ratio, double segment_length, size_t max_iterations,
                          double splice_threshold) {
    const PathI32 outline = PathI32::image_to_path(image, clockwise, PathSimplifyMode::Polygon);
    const PathF64 smooth = outline.smooth(corner_threshold, outset_ratio, segment_length, max_iterations);
    return from_path_f64(smooth, splice_threshold);
}

std::vector<std::span<const PointF64, 4>> Spline::get_control_points() const {
    std::vector<std::span<const PointF64, 4>> windows;
    if (points.size() < 4)
        return windows;
    // Segments share end points, so windows advance by three. Seven points give two windows:
    // points 0-3 and 3-6.
    const size_t count = (points.size() - 1) / 3;
    windows.reserve(count);
    for (size_t k = 0; k < count; ++k) windows.emplace_back(points.data() + 3 * k, 4);
    return windows;
}

std::string Spline::to_svg_string(bool close, PointF64 offset, std::optional<uint32_t> precision) const {
    if (points.size() <= 3)
        return {};
    if ((points.size() - 1) % 3 != 0)
        fail("Invalid spline! Length must be 1+3n.");
    std::string text;
    const auto coordinate_pair = [&](PointF64 p) {
        const PointF64 q = p + offset;
        return number_format(q.x, precision) + " " + number_format(q.y, precision) + " ";
    };
    text += "M " + coordinate_pair(points[0]);
    for (size_t k = 1; k + 2 < points.size(); k += 3) {
        text += "C " + coordinate_pair(points[k]) + coordinate_pair(points[k + 1]) +
                coordinate_pair(points[k + 2]);
    }
    if (close)
        text += "Z ";
    return text;
}

}  // namespace qv::clustering
