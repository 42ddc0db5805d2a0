/*
 * Computes the area a stroke paints. The path is flattened into polylines and, when a dash pattern
 * is set, cut into dashes. PieceBuilder then emits one polygon for each segment, each join and
 * each cap, all with the same orientation. unite_in_batches merges them under the nonzero rule,
 * and stroke_outline writes each merged contour as a move, lines and a close. Half the tolerance
 * goes to flattening curves and the other half to approximating circles.
 */
#include "vec/fabrication/stroker.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <numeric>

#include "vec/fabrication/curve_geometry.h"
#include "vec/fabrication/polygon_ops.h"

namespace qv::fabrication {
namespace {

// Past this many dashes in one stroke the pattern is finer than anything a cutter or a print
// can resolve, and cutting it up would take minutes and gigabytes: the stroke is drawn solid,
// as renderers draw a pattern far below a pixel.
constexpr double kMostDashesPerStroke = 20000;
// Stroke pieces are united this many at a time, and the batches' outlines then together, so
// that no single union holds every piece of a long or finely dashed stroke.
constexpr std::size_t kPiecesPerBatch = 4096;

// `closed` means the last point connects back to the first, which is not repeated in `points`.
struct Polyline {
    std::vector<Point> points;
    bool closed = false;
};

Point add(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
Point sub(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
Point mul(Point a, double k) { return {a.x * k, a.y * k}; }
double len(Point a) { return std::hypot(a.x, a.y); }
Point unit(Point a) {
    const double l = len(a);
    // A zero-length vector gives (1, 0), so a degenerate segment still has a defined direction and
    // normal.
    return l > 0 ? mul(a, 1 / l) : Point{1, 0};
}
// A quarter turn: (1, 0) becomes (0, 1).
Point normal(Point d) { return {-d.y, d.x}; }

std::vector<Polyline> subpaths(const FabPath& path, double tolerance) {
    std::vector<Polyline> lines;
    Polyline current;
    auto finish = [&] {
        if (!current.points.empty()) lines.push_back(std::move(current));
        current = {};
    };
    for (const auto& e : flatten_curves(path, tolerance)) {
        if (const auto* m = std::get_if<Move>(&e)) {
            finish();
            current.points.push_back(m->p);
        } else if (const auto* l = std::get_if<Line>(&e)) {
            // A line with no preceding move starts from the origin.
            if (current.points.empty()) current.points.push_back({0, 0});
            // Points within 1e-9 of the previous one are dropped, so zero-length segments add no
            // piece.
            if (len(sub(l->p, current.points.back())) > 1e-9) current.points.push_back(l->p);
        } else if (!current.points.empty()) {
            Point start = current.points.front();
            // A closing point equal to the start is removed, because `closed` already implies the
            // segment back to the start.
            if (current.points.size() > 1 && len(sub(current.points.back(), start)) <= 1e-9) current.points.pop_back();
            current.closed = true;
            finish();
            current.points.push_back(start);  // drawing after a close starts there
        }
    }
    finish();
    // a lone point left behind by a trailing close is no subpath
    std::erase_if(lines, [](const Polyline& p) { return p.closed && p.points.size() < 2; });
    return lines;
}

double polyline_length(const Polyline& line) {
    double total = 0;
    for (size_t i = 0; i + 1 < line.points.size(); ++i) total += len(sub(line.points[i + 1], line.points[i]));
    // The closing segment counts for closed lines.
    if (line.closed && line.points.size() > 1) total += len(sub(line.points.front(), line.points.back()));
    return total;
}

// How many dashes the pattern cuts the lines into, at most: each period holds one dash per
// pair of pattern entries (an odd pattern repeats once to make pairs), plus one per line for
// the pieces at its ends.
double dash_count(const std::vector<Polyline>& lines, const std::vector<double>& pattern, double period) {
    double length = 0;
    for (const auto& line : lines) length += polyline_length(line);
    const double dashes_per_period = pattern.size() % 2 ? static_cast<double>(pattern.size()) : pattern.size() / 2.0;
    return length / period * dashes_per_period + static_cast<double>(lines.size());
}

std::vector<Polyline> dashed(const std::vector<Polyline>& lines, const std::vector<double>& pattern, double offset) {
    const double period = std::accumulate(pattern.begin(), pattern.end(), 0.0);
    bool usable = period > 1e-9 && std::isfinite(period);
    for (double d : pattern) usable &= d >= 0;
    // The undashed lines are returned when the period is zero, tiny or not finite, when any entry
    // is negative, or when the estimate is above 20000 or NaN, which the negated comparison
    // catches. Pattern {5, 5} over a length of 200,000 estimates 20,001 and is drawn solid.
    if (!usable || !(dash_count(lines, pattern, period) <= kMostDashesPerStroke)) return lines;
    std::vector<double> dashes = pattern;
    // An odd pattern is doubled so that even indices are always dashes and odd ones gaps: {3, 1,
    // 2} becomes {3, 1, 2, 3, 1, 2}.
    if (dashes.size() % 2) dashes.insert(dashes.end(), pattern.begin(), pattern.end());
    std::vector<Polyline> out;
    for (const auto& line : lines) {
        std::vector<Point> pts = line.points;
        // The closing point is appended so the dashes also run along the closing segment.
        if (line.closed) pts.push_back(pts.front());
        // The offset is brought into [0, period). Each line restarts the pattern from it.
        double phase = std::fmod(offset, period);
        if (phase < 0) phase += period;
        size_t index = 0;
        // Skips whole entries to find where the pattern stands at the line's start. With {4, 2}
        // and offset 5, the phase drops to 1 in entry 1, a gap with 1 left, so the line starts
        // off.
        while (phase >= dashes[index]) {
            phase -= dashes[index];
            index = (index + 1) % dashes.size();
        }
        double remaining = dashes[index] - phase;
        bool on = index % 2 == 0;
        Polyline dash;
        if (on) dash.points.push_back(pts.front());
        // A one-point line that starts inside a dash yields a one-point dash, which PieceBuilder
        // draws as a dot.
        if (pts.size() < 2 && on) out.push_back(dash);
        for (size_t i = 0; i + 1 < pts.size(); ++i) {
            Point a = pts[i];
            const Point b = pts[i + 1];
            double seg = len(sub(b, a));
            // Each time the rest of the segment outlasts the current entry, the segment is cut at
            // that distance, the dash is ended or a new one started, and the next entry begins.
            while (seg > remaining) {
                const Point cut = add(a, mul(sub(b, a), remaining / seg));
                if (on) {
                    dash.points.push_back(cut);
                    out.push_back(std::move(dash));
                    dash = {};
                } else {
                    dash.points.push_back(cut);
                }
                on = !on;
                seg -= remaining;
                a = cut;
                index = (index + 1) % dashes.size();
                remaining = dashes[index];
            }
            // The remaining part of the segment uses up part of the current entry, which carries
            // on into the next segment.
            remaining -= seg;
            if (on) dash.points.push_back(b);
        }
        // A dash still open at the line's end is kept only if it has a length.
        if (on && dash.points.size() >= 2) out.push_back(std::move(dash));
    }
    return out;
}

// Collects the polygons whose union is the stroke. The number of circle vertices comes from the
// tolerance: a chord over an angle `step` falls hw(1 − cos(step/2)) inside the arc, and setting
// that equal to the tolerance gives step = 2·acos(1 − tol/hw). With half-width 5 and tolerance
// 0.1, step ≈ 0.4007 and ceil(2π / 0.4007) = 16 steps. The count is kept within 8 to 720.
class PieceBuilder {
  public:
    PieceBuilder(const StrokeStyle& style, double tolerance) : style_(style), hw_(style.width / 2) {
        const double ratio = std::clamp(1 - tolerance / std::max(hw_, 1e-9), -1.0, 1.0);
        const double step = 2 * std::acos(ratio);
        circle_steps_ = std::max(8, static_cast<int>(std::ceil(2 * std::numbers::pi / std::max(step, 1e-3))));
        circle_steps_ = std::min(circle_steps_, 720);
    }

    void polyline(const Polyline& line) {
        const auto& p = line.points;
        const size_t n = p.size();
        // A single point, or an open line of no length, is drawn as a dot.
        if (n == 1 || (n >= 2 && !line.closed && polyline_length(line) <= 1e-9)) {
            dot(p.front());
            return;
        }
        // A closed line has n segments, the last one returning to the first point.
        const size_t segments = line.closed ? n : n - 1;
        for (size_t i = 0; i < segments; ++i) {
            const Point a = p[i], b = p[(i + 1) % n];
            const Point nn = mul(normal(unit(sub(b, a))), hw_);
            // Each segment becomes a rectangle one stroke width across, offset by the half-width
            // on both sides.
            add_piece({add(a, nn), add(b, nn), sub(b, nn), sub(a, nn)});
        }
        // Joins go at every interior vertex. On a closed line they also go at every vertex, with
        // the neighbours wrapping around.
        for (size_t i = line.closed ? 0 : 1; i < (line.closed ? n : n - 1); ++i)
            join(p[(i + n - 1) % n], p[i], p[(i + 1) % n]);
        if (!line.closed) {
            // Each cap points outward: away from the second point at the start, and away from the
            // second-last point at the end.
            cap(p[0], unit(sub(p[0], p[1])), style_.start_cap);
            cap(p[n - 1], unit(sub(p[n - 1], p[n - 2])), style_.end_cap);
        }
    }

    // The rvalue qualifier means the pieces can only be taken from a builder that is being given
    // up, as in std::move(builder).pieces().
    ContourList pieces() && { return std::move(pieces_); }

  private:
    // The doubled area comes from the shoelace sum. Polygons whose area is practically zero, such
    // as a degenerate triangle, are dropped.
    void add_piece(Contour c) {
        double signed_area = 0;
        for (size_t i = 0; i < c.size(); ++i) {
            const Point a = c[i], b = c[(i + 1) % c.size()];
            signed_area += a.x * b.y - b.x * a.y;
        }
        if (std::fabs(signed_area) < 1e-12) return;
        // one orientation for all, so overlapping pieces add up under the nonzero rule
        if (signed_area < 0) std::reverse(c.begin(), c.end());
        pieces_.push_back(std::move(c));
    }

    // A regular polygon with its vertices on the circle, so its edges lie at most the tolerance
    // inside it.
    void circle(Point centre) {
        Contour c;
        for (int i = 0; i < circle_steps_; ++i) {
            const double t = 2 * std::numbers::pi * i / circle_steps_;
            c.push_back({centre.x + hw_ * std::cos(t), centre.y + hw_ * std::sin(t)});
        }
        add_piece(std::move(c));
    }

    // Only the start cap decides a dot. With a butt cap an isolated point adds nothing.
    void dot(Point p) {
        if (style_.start_cap == LineCap::round) circle(p);
        if (style_.start_cap == LineCap::square)
            add_piece({{p.x - hw_, p.y - hw_}, {p.x + hw_, p.y - hw_}, {p.x + hw_, p.y + hw_}, {p.x - hw_, p.y + hw_}});
    }

    void cap(Point end, Point outward, LineCap kind) {
        // A butt cap adds nothing, because the segment rectangle already ends at the end point.
        if (kind == LineCap::round) circle(end);
        if (kind == LineCap::square) {
            const Point nn = mul(normal(outward), hw_), ext = mul(outward, hw_);
            // The square reaches half a width past the end along `outward`.
            add_piece({add(end, nn), add(add(end, nn), ext), add(sub(end, nn), ext), sub(end, nn)});
        }
    }

    void join(Point prev, Point at, Point next) {
        const Point d0 = unit(sub(at, prev)), d1 = unit(sub(next, at));
        const double cross = d0.x * d1.y - d0.y * d1.x;
        const double dot = d0.x * d1.x + d0.y * d1.y;
        // A straight continuation needs no piece. A full reversal, where the cross product is zero
        // and the dot product is negative, still gets a join.
        if (std::fabs(cross) < 1e-12 && dot > 0) return;  // straight on
        if (style_.join == LineJoin::round) {
            circle(at);
            return;
        }
        // A positive cross product puts the outside of the turn opposite to normal(), so the
        // offsets use the negative side.
        const double side = cross > 0 ? -1 : 1;  // the outer side of the turn
        const Point a = add(at, mul(normal(d0), hw_ * side)), b = add(at, mul(normal(d1), hw_ * side));
        if (style_.join == LineJoin::miter) {
            // The dot product is the cosine of the turn angle θ, so this is cos(θ/2), and 1 /
            // cos(θ/2) is the miter length over the stroke width. A right-angle turn gives about
            // 1.414. A limit of 4 allows turns up to about 151°.
            const double cos_half = std::sqrt(std::max((1 + dot) / 2, 0.0));
            if (cos_half > 1e-12 && 1 / cos_half <= style_.miter_limit) {
                const Point bisector = unit(add(normal(d0), normal(d1)));
                // The quad runs from the vertex to both outer corners and to the miter tip. The
                // tip lies along the bisector of the normals, half a width over cos(θ/2) from the
                // vertex.
                add_piece({at, a, add(at, mul(bisector, hw_ * side / cos_half)), b});
                return;
            }
        }
        // A bevel, used for bevel joins and for miters past the limit.
        add_piece({at, a, b});
    }

    // A reference, so the StrokeStyle given to the constructor must outlive the builder.
    const StrokeStyle& style_;
    double hw_;
    int circle_steps_ = 8;
    ContourList pieces_;
};

// The pieces all turn the same way, and united outlines keep outer contours and holes turning
// oppositely, so the nonzero rule unites both alike. Batches are united pairwise, a binary tree
// of unions rather than one that holds every piece.
PolygonSet unite_in_batches(const ContourList& pieces) {
    // The pieces must not be empty, because joined(0) below reads the first batch. For example,
    // 10,000 pieces form batches of 4096, 4096 and 1808. One round merges them into two, and the
    // final call unites those two.
    std::vector<ContourList> batches;
    for (size_t from = 0; from < pieces.size(); from += kPiecesPerBatch) {
        const auto end = pieces.begin() + static_cast<std::ptrdiff_t>(std::min(from + kPiecesPerBatch, pieces.size()));
        batches.emplace_back(pieces.begin() + static_cast<std::ptrdiff_t>(from), end);
    }
    const auto joined = [&](size_t i) {
        // Moves batch i out and copies the next one in. The last batch of an odd count is
        // simplified on its own.
        ContourList pair = std::move(batches[i]);
        if (i + 1 < batches.size()) pair.insert(pair.end(), batches[i + 1].begin(), batches[i + 1].end());
        return pair;
    };
    while (batches.size() > 2) {
        std::vector<ContourList> merged;
        for (size_t i = 0; i < batches.size(); i += 2)
            merged.push_back(geometry_flatten_contours(polygon_boolean(BooleanOp::simplify, joined(i), {}, FillRule::nonzero)));
        batches = std::move(merged);
    }
    return polygon_boolean(BooleanOp::simplify, joined(0), {}, FillRule::nonzero);
}

}  // namespace

FabPath stroke_outline(const FabPath& path, const StrokeStyle& style, double tolerance) {
    // A width that is not positive, or is NaN or infinite, gives an empty outline.
    if (!(style.width > 0) || !std::isfinite(style.width)) return {};
    tolerance = std::max(tolerance, 1e-4);
    auto lines = subpaths(path, tolerance / 2);
    if (!style.dash_pattern.empty()) lines = dashed(lines, style.dash_pattern, style.dash_offset);
    PieceBuilder builder(style, tolerance / 2);
    for (const auto& line : lines) builder.polyline(line);
    const ContourList pieces = std::move(builder).pieces();
    FabPath out;
    if (pieces.empty()) return out;
    for (const auto& shape : unite_in_batches(pieces))
        for (const auto& contour : shape.contours) {
            // Contours with fewer than three points enclose no area and are skipped.
            if (contour.size() < 3) continue;
            out.push_back(Move{contour[0]});
            for (size_t i = 1; i < contour.size(); ++i) out.push_back(Line{contour[i]});
            out.push_back(Close{});
        }
    return out;
}

}  // namespace qv::fabrication
