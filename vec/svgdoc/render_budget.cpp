#include "vec/svgdoc/render_budget.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace qv::svgdoc {

namespace {

// Units of work: one edge met by one scanline. Measured with cairo's image rasteriser, this
// many take it about two seconds on one core when most of them are crossings.
constexpr double kWorkBudget = 4e8;
// A crossing costs the rasteriser about this many edge visits: it reorders its edge list.
constexpr double kCrossingCost = 20;
// Line pieces after flattening and dashing that one render may hand over at all.
constexpr double kPieceBudget = 4e6;
// cairo's default flattening tolerance, in device pixels.
constexpr double kTolerance = 0.1;
// A stroke's outline has about four edges for each piece of its centre line: two sides and
// the joins or caps at its ends.
constexpr double kStrokeEdgesPerPiece = 4;

// cairo holds device coordinates as 24.8 fixed-point numbers and clamps larger ones, so a
// curve never flattens into more pieces than one of this extent would.
constexpr double kFixedLimit = 8388607;

Point toFixedRange(Point p) {
    return {std::clamp(p.x, -kFixedLimit, kFixedLimit), std::clamp(p.y, -kFixedLimit, kFixedLimit)};
}

double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

// Line pieces a cubic flattens into at the tolerance (Wang's bound on the subdivision).
double cubicPieces(Point p0, Point p1, Point p2, Point p3) {
    const double ax = p0.x - 2 * p1.x + p2.x, ay = p0.y - 2 * p1.y + p2.y;
    const double bx = p1.x - 2 * p2.x + p3.x, by = p1.y - 2 * p2.y + p3.y;
    const double m = std::sqrt(std::max(ax * ax + ay * ay, bx * bx + by * by));
    const double n = std::ceil(std::sqrt(0.75 * m / kTolerance));
    return std::isfinite(n) ? std::max(1.0, n) : 1;  // a curve through no numbers draws nothing
}

Point cubicAt(Point p0, Point p1, Point p2, Point p3, double t) {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
}

// Inversions of `values`, by merge sort; `scratch` is reused between calls.
double countInversions(std::vector<double>& values, std::vector<double>& scratch) {
    double inversions = 0;
    scratch.resize(values.size());
    for (std::size_t width = 1; width < values.size(); width *= 2) {
        for (std::size_t lo = 0; lo < values.size(); lo += 2 * width) {
            const std::size_t mid = std::min(lo + width, values.size());
            const std::size_t hi = std::min(lo + 2 * width, values.size());
            std::size_t i = lo, j = mid, k = lo;
            while (i < mid && j < hi) {
                if (values[j] < values[i]) {
                    inversions += static_cast<double>(mid - i);
                    scratch[k++] = values[j++];
                } else {
                    scratch[k++] = values[i++];
                }
            }
            while (i < mid) scratch[k++] = values[i++];
            while (j < hi) scratch[k++] = values[j++];
        }
        values.swap(scratch);
    }
    return inversions;
}

}  // namespace

void RenderBudget::charge(double work) {
    spent_ += work;
    if (!(spent_ <= kWorkBudget)) throw RenderTooComplex();
}

void RenderBudget::flatten(const PathData& path, const Transform& toDevice, bool forStroke) {
    edges_.clear();
    Point start{}, current{};  // user space, kept for strokes only
    Point startDevice{}, currentDevice{};
    auto device = [&](Point p) { return toFixedRange(toDevice.apply(p)); };
    auto add = [&](Point toDev, double userLength) {
        if (std::isfinite(toDev.x) && std::isfinite(toDev.y) && std::isfinite(currentDevice.x) &&
            std::isfinite(currentDevice.y)) {
            Point a = currentDevice, b = toDev;
            if (a.y > b.y) std::swap(a, b);
            edges_.push_back({a.x, a.y, b.x, b.y, userLength});
        }
        currentDevice = toDev;
    };
    auto countPieces = [&](double n) {
        pieces_ += n;
        if (!(pieces_ <= kPieceBudget)) throw RenderTooComplex();
    };
    auto closeSubpath = [&] {
        if (currentDevice.x == startDevice.x && currentDevice.y == startDevice.y) return;
        countPieces(1);
        add(startDevice, forStroke ? distance(current, start) : 0);
        current = start;
    };
    bool open = false;
    for (const auto& s : path.segments) {
        switch (s.kind) {
            case PathSegment::Kind::moveTo:
                if (open && !forStroke) closeSubpath();
                start = current = s.points[0];
                startDevice = currentDevice = device(start);
                open = true;
                break;
            case PathSegment::Kind::lineTo:
                countPieces(1);
                add(device(s.points[0]), forStroke ? distance(current, s.points[0]) : 0);
                current = s.points[0];
                break;
            case PathSegment::Kind::cubicTo: {
                const Point d0 = currentDevice, d1 = device(s.points[0]), d2 = device(s.points[1]),
                            d3 = device(s.points[2]);
                const double n = cubicPieces(d0, d1, d2, d3);
                countPieces(n);
                // The pieces share the curve's length alike; only dashes read it.
                const double length = forStroke ? distance(current, s.points[0]) + distance(s.points[0], s.points[1]) +
                                                       distance(s.points[1], s.points[2])
                                                 : 0;
                for (double i = 1; i <= n; ++i) add(cubicAt(d0, d1, d2, d3, i / n), length / n);
                current = s.points[2];
                break;
            }
            case PathSegment::Kind::close:
                closeSubpath();
                open = false;
                break;
        }
    }
    if (open && !forStroke) closeSubpath();
}

// Visits the device rows one at a time: every edge a row meets is one unit of work, and every
// pair of edges across the row that swap order within it is a crossing.
void RenderBudget::chargeScanlines(int rows, double widen, double weight) {
    if (rows <= 0 || edges_.empty()) return;
    // Only the rows the path reaches are visited, so small paths cost little on a tall target.
    double top = INFINITY, bottom = -INFINITY;
    for (const Edge& e : edges_) {
        top = std::min(top, e.y0 - widen);
        bottom = std::max(bottom, e.y1 + widen);
    }
    if (!(bottom >= 0 && top < rows)) return;
    const int firstRow = static_cast<int>(std::max(0.0, std::floor(top)));
    const int lastRow = static_cast<int>(std::min(rows - 1.0, std::floor(bottom)));
    const auto rowOf = [&](const Edge& e) {
        return static_cast<std::size_t>(std::max(0.0, std::floor(e.y0 - widen)) - firstRow);
    };
    const auto onTarget = [&](const Edge& e) { return e.y1 + widen >= 0 && e.y0 - widen < rows; };
    // The edges by the row they start in, counting-sorted into one list.
    rowStarts_.assign(static_cast<std::size_t>(lastRow - firstRow + 2), 0);
    for (const Edge& e : edges_) {
        if (onTarget(e)) ++rowStarts_[rowOf(e) + 1];
    }
    for (std::size_t r = 1; r < rowStarts_.size(); ++r) rowStarts_[r] += rowStarts_[r - 1];
    byRow_.resize(rowStarts_.back());
    nextInRow_.assign(rowStarts_.begin(), rowStarts_.end() - 1);
    for (std::size_t i = 0; i < edges_.size(); ++i) {
        if (onTarget(edges_[i])) byRow_[nextInRow_[rowOf(edges_[i])]++] = i;
    }
    active_.clear();
    for (int row = firstRow; row <= lastRow; ++row) {
        const std::size_t r = static_cast<std::size_t>(row - firstRow);
        active_.insert(active_.end(), byRow_.begin() + static_cast<std::ptrdiff_t>(rowStarts_[r]),
                       byRow_.begin() + static_cast<std::ptrdiff_t>(rowStarts_[r + 1]));
        std::erase_if(active_, [&](std::size_t i) { return edges_[i].y1 + widen < row; });
        if (active_.empty()) continue;
        charge(weight * static_cast<double>(active_.size()));
        // Crossings are judged between edges that span the whole row: the order of an edge that
        // starts or ends within it says nothing about what it crosses there.
        ends_.clear();
        for (const std::size_t i : active_) {
            const Edge& e = edges_[i];
            if (e.y0 - widen > row || e.y1 + widen < row + 1.0) continue;
            const double height = e.y1 - e.y0;
            auto xAt = [&](double y) {
                return height > 0 ? e.x0 + (e.x1 - e.x0) * (std::clamp(y, e.y0, e.y1) - e.y0) / height : e.x0;
            };
            ends_.emplace_back(xAt(row), xAt(row + 1.0));
        }
        if (ends_.size() < 2) continue;
        std::sort(ends_.begin(), ends_.end());
        bottoms_.clear();
        for (const auto& end : ends_) bottoms_.push_back(end.second);
        charge(weight * kCrossingCost * countInversions(bottoms_, scratch_));
    }
}

void RenderBudget::chargeFill(const PathData& path, const Transform& toDevice, int rows) {
    flatten(path, toDevice, false);
    chargeScanlines(rows, 0, 1);
}

void RenderBudget::chargeStroke(const PathData& path, const Transform& toDevice, int rows, const Stroke& stroke) {
    flatten(path, toDevice, true);
    const double scale = std::sqrt(std::abs(toDevice.a * toDevice.d - toDevice.b * toDevice.c));
    const double halfWidth = std::isfinite(scale * stroke.width) ? scale * stroke.width / 2 : rows;
    // Each dash of the pattern along an edge is a piece with an outline of its own, unless the
    // pattern repeats within the tolerance: cairo then strokes solid, with the dashes' coverage.
    const double period = std::accumulate(stroke.dashes.begin(), stroke.dashes.end(), 0.0);
    if (period > 0 && period * scale >= kTolerance) {
        double dashPieces = 0;
        const double perPeriod = static_cast<double>(stroke.dashes.size()) / 2;
        for (const Edge& e : edges_) dashPieces += std::ceil(e.userLength / period * perPeriod) + 1;
        pieces_ += dashPieces;
        if (!(pieces_ <= kPieceBudget)) throw RenderTooComplex();
        charge(kStrokeEdgesPerPiece * dashPieces * std::min<double>(rows, 2 * halfWidth + 1));
    }
    chargeScanlines(rows, halfWidth, kStrokeEdgesPerPiece);
}

}  // namespace qv::svgdoc
