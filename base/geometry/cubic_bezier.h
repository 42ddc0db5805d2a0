#pragma once
// The one cubic Bézier curve of the code base, over any point type with public x and y
// and a two-number constructor or aggregate: the tracer's and the clustering's
// arithmetic points as well as the SVG layer's plain ones.

#include <cmath>
#include <vector>

namespace qv::geometry {

template <typename P>
struct CubicBezier {
    P start{};
    P control1{};
    P control2{};
    P end{};

    // The point at parameter t in [0, 1]. The terms are summed in this order everywhere, so
    // that traced outputs stay bit for bit what they were.
    P at(double t) const {
        const double u = 1 - t;
        const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
        return P{b0 * start.x + b1 * control1.x + b2 * control2.x + b3 * end.x,
                 b0 * start.y + b1 * control1.y + b2 * control2.y + b3 * end.y};
    }

    // First derivative with respect to t.
    P derivative(double t) const {
        const double u = 1 - t;
        const double k0 = 3 * u * u, k1 = 6 * u * t, k2 = 3 * t * t;
        return P{(control1.x - start.x) * k0 + (control2.x - control1.x) * k1 + (end.x - control2.x) * k2,
                 (control1.y - start.y) * k0 + (control2.y - control1.y) * k1 + (end.y - control2.y) * k2};
    }

    // Second derivative with respect to t.
    P secondDerivative(double t) const {
        const double k0 = 6 * (1 - t), k1 = 6 * t;
        return P{(control2.x - control1.x * 2 + start.x) * k0 + (end.x - control2.x * 2 + control1.x) * k1,
                 (control2.y - control1.y * 2 + start.y) * k0 + (end.y - control2.y * 2 + control1.y) * k1};
    }

    // The same curve run from its end to its start.
    CubicBezier reversed() const { return {end, control2, control1, start}; }

    // Parameters in (0, 1) where x or y has a zero derivative: with both ends, the points
    // that bound the curve tightly.
    std::vector<double> extremeParameters() const {
        std::vector<double> out;
        axisExtrema(start.x, control1.x, control2.x, end.x, out);
        axisExtrema(start.y, control1.y, control2.y, end.y, out);
        return out;
    }

    friend bool operator==(const CubicBezier&, const CubicBezier&) = default;

private:
    static void axisExtrema(double p0, double p1, double p2, double p3, std::vector<double>& out) {
        const double a = -p0 + 3 * p1 - 3 * p2 + p3;
        const double b = 2 * (p0 - 2 * p1 + p2);
        const double c = p1 - p0;
        auto keep = [&](double t) {
            if (t > 0 && t < 1) out.push_back(t);
        };
        // Coefficients this small are rounding noise of a curve that is quadratic or straight.
        constexpr double kNegligible = 1e-12;
        if (std::abs(a) < kNegligible) {
            if (std::abs(b) > kNegligible) keep(-c / b);
            return;
        }
        const double disc = b * b - 4 * a * c;
        if (disc < 0) return;
        const double root = std::sqrt(disc);
        keep((-b + root) / (2 * a));
        keep((-b - root) / (2 * a));
    }
};

}  // namespace qv::geometry
