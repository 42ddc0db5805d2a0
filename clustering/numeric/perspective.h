#pragma once

#include <array>
#include <string>

#include "clustering/point.h"

namespace qv::clustering::numeric {

// Four corners in order.
using Quadrilateral = std::array<PointF64, 4>;

// The projective map between two quadrilaterals and its inverse:
// X = (c0 x + c1 y + c2) / (c6 x + c7 y + 1), Y = (c3 x + c4 y + c5) / (c6 x + c7 y + 1).
// A singular system gives the identity for that direction.
struct PerspectiveTransform {
    std::array<double, 8> coeffs{};
    std::array<double, 8> inverse_coeffs{};

    static PerspectiveTransform new_(const Quadrilateral& source, const Quadrilateral& destination);
    static PerspectiveTransform from_point_f64(Quadrilateral source, Quadrilateral destination);

    PointF64 transform(PointF64 p) const;
    PointF64 transform_inverse(PointF64 p) const;
    // "[c0, c1, ...]" in shortest round-trip decimals, whole numbers with ".0".
    std::string print_coeffs() const;
};

// Least-squares solution of the eight coefficients mapping `from` onto `to`, each
// rounded to 10 decimal places.
std::array<double, 8> solve_perspective_coeffs(const Quadrilateral& from, const Quadrilateral& to);

}  // namespace qv::clustering::numeric
