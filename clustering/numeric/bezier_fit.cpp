#include "clustering/numeric/bezier_fit.h"

#include <cmath>
#include <optional>
#include <tuple>

namespace qv::clustering::numeric {

namespace {

constexpr int kReparameterizeIterations = 20;

PointF64 unit_or_zero(PointF64 v) {
    const double length = v.norm();
    if (!(length > 1e-12))
        return {0, 0};
    return {v.x / length, v.y / length};
}

double sq_length(PointF64 v) {
    return v.x * v.x + v.y * v.y;
}

// The first non-degenerate difference from points[from] walking by `step`.
PointF64 estimate_tangent(std::span<const PointF64> points, size_t from, ptrdiff_t step) {
    for (ptrdiff_t k = ptrdiff_t(from) + step; k >= 0 && k < ptrdiff_t(points.size()); k += step) {
        const PointF64 t = unit_or_zero(points[size_t(k)] - points[from]);
        if (t.x != 0 || t.y != 0)
            return t;
    }
    return {0, 0};
}

PointF64 center_tangent(std::span<const PointF64> points, size_t center) {
    PointF64 t = unit_or_zero(points[center - 1] - points[center + 1]);
    if (t.x == 0 && t.y == 0)
        t = unit_or_zero(points[center - 1] - points[center]);
    if (t.x == 0 && t.y == 0)
        t = unit_or_zero(points[center] - points[center + 1]);
    return t;
}

std::vector<double> chord_length_parameters(std::span<const PointF64> points, size_t first, size_t last) {
    std::vector<double> u(last - first + 1, 0.0);
    for (size_t i = first + 1; i <= last; ++i) {
        u[i - first] = u[i - first - 1] + (points[i] - points[i - 1]).norm();
    }
    const double total = u.back();
    for (size_t i = 1; i < u.size(); ++i) {
        u[i] = total > 0 ? u[i] / total : double(i) / double(u.size() - 1);
    }
    return u;
}

CubicBezier generate_bezier(std::span<const PointF64> points, size_t first, size_t last,
                            const std::vector<double>& u, PointF64 tangent1, PointF64 tangent2) {
    const PointF64 p0 = points[first], p3 = points[last];
    double c00 = 0, c01 = 0, c11 = 0, x0 = 0, x1 = 0;
    for (size_t i = 0; i < u.size(); ++i) {
        const double t = u[i], mt = 1 - t;
        const double b0 = mt * mt * mt, b1 = 3 * t * mt * mt, b2 = 3 * t * t * mt, b3 = t * t * t;
        const PointF64 a0 = tangent1 * b1, a1 = tangent2 * b2;
        c00 += a0.dot(a0);
        c01 += a0.dot(a1);
        c11 += a1.dot(a1);
        const PointF64 rest = points[first + i] - (p0 * (b0 + b1) + p3 * (b2 + b3));
        x0 += a0.dot(rest);
        x1 += a1.dot(rest);
    }
    const double det = c00 * c11 - c01 * c01;
    double alpha1 = det == 0 ? 0 : (x0 * c11 - x1 * c01) / det;
    double alpha2 = det == 0 ? 0 : (c00 * x1 - c01 * x0) / det;
    const double chord = (p3 - p0).norm();
    const double epsilon = 1e-6 * chord;
    if (!(alpha1 >= epsilon) || !(alpha2 >= epsilon)) {
        // The least-squares handles point backwards or vanish: fall back to a third of the chord.
        alpha1 = alpha2 = chord / 3;
    }
    return {p0, p0 + tangent1 * alpha1, p3 + tangent2 * alpha2, p3};
}

// Largest squared distance of an interior point from the curve, with its index. A distance that
// overflows (coordinates beyond about 1e154) says nothing about where the fit is worst: the range
// is then split in the middle, so that the splits stay balanced and their depth logarithmic.
std::pair<double, size_t> max_error(std::span<const PointF64> points, size_t first, size_t last,
                                    const CubicBezier& bezier, const std::vector<double>& u) {
    double largest = 0;
    const size_t middle = (first + last + 1) / 2;
    size_t split = middle;
    for (size_t i = first + 1; i < last; ++i) {
        const double d = sq_length(bezier.at(u[i - first]) - points[i]);
        if (std::isinf(d))
            return {d, middle};
        if (d > largest) {
            largest = d;
            split = i;
        }
    }
    return {largest, split};
}

void reparameterize(std::span<const PointF64> points, size_t first, const CubicBezier& bezier,
                    std::vector<double>& u) {
    for (size_t i = 0; i < u.size(); ++i) {
        const double t = u[i];
        const PointF64 diff = bezier.at(t) - points[first + i];
        const PointF64 d1 = bezier.derivative(t);
        const PointF64 d2 = bezier.secondDerivative(t);
        const double denominator = d1.dot(d1) + diff.dot(d2);
        if (denominator == 0 || !std::isfinite(denominator))
            continue;
        const double next = t - diff.dot(d1) / denominator;
        u[i] = next < 0 ? 0 : (next > 1 ? 1 : next);
    }
}

struct Range {
    size_t first, last;
    PointF64 tangent1, tangent2;
};

// One range: its curve when it fits within the bound, otherwise its split point and the tangent
// there.
std::optional<CubicBezier> fit_or_split(std::span<const PointF64> points, const Range& range, double sq_error,
                                        size_t& split) {
    const auto [first, last, tangent1, tangent2] = range;
    const PointF64 p0 = points[first], p3 = points[last];
    if (last - first == 1) {
        const double third = (p3 - p0).norm() / 3;
        return CubicBezier{p0, p0 + tangent1 * third, p3 + tangent2 * third, p3};
    }
    std::vector<double> u = chord_length_parameters(points, first, last);
    CubicBezier bezier = generate_bezier(points, first, last, u, tangent1, tangent2);
    double error = 0;
    std::tie(error, split) = max_error(points, first, last, bezier, u);
    if (error <= sq_error)
        return bezier;
    // Close enough that a better parameterisation may bring the curve within the bound.
    if (error <= sq_error * 4) {
        for (int k = 0; k < kReparameterizeIterations; ++k) {
            reparameterize(points, first, bezier, u);
            bezier = generate_bezier(points, first, last, u, tangent1, tangent2);
            std::tie(error, split) = max_error(points, first, last, bezier, u);
            if (error <= sq_error)
                return bezier;
        }
    }
    return std::nullopt;
}

// Depth first, the first half before the second, from a stack of pending ranges rather than
// recursion: a fit that splits near one end every time goes as deep as it has points, and
// recursion kept every level's parameters alive on the way down.
void fit_ranges(std::span<const PointF64> points, Range whole, double sq_error, std::vector<CubicBezier>& out) {
    std::vector<Range> pending{whole};
    while (!pending.empty()) {
        const Range range = pending.back();
        pending.pop_back();
        size_t split = 0;
        if (auto curve = fit_or_split(points, range, sq_error, split)) {
            out.push_back(*curve);
            continue;
        }
        const PointF64 center = center_tangent(points, split);
        pending.push_back({split, range.last, PointF64{0, 0} - center, range.tangent2});
        pending.push_back({range.first, split, range.tangent1, center});
    }
}

}  // namespace

std::vector<CubicBezier> fit_cubic_beziers(std::span<const PointF64> points, double max_error,
                                           std::optional<PointF64> start_tangent,
                                           std::optional<PointF64> end_tangent) {
    std::vector<CubicBezier> curves;
    if (points.size() < 2)
        return curves;
    const size_t last = points.size() - 1;
    const PointF64 t1 = start_tangent ? unit_or_zero(*start_tangent) : estimate_tangent(points, 0, 1);
    const PointF64 t2 = end_tangent ? unit_or_zero(*end_tangent) : estimate_tangent(points, last, -1);
    fit_ranges(points, {0, last, t1, t2}, max_error * max_error, curves);
    return curves;
}

}  // namespace qv::clustering::numeric
