/*
 * Finds the eight coefficients of a projective map from four point correspondences and applies
 * them to points. solve_perspective_coeffs builds an 8x8 linear system, two rows per corner, and
 * solves it through the normal equations using transpose, matrix8_multiply and invert.
 * PerspectiveTransform::new_ solves the system once in each direction, so transform and
 * transform_inverse only evaluate the stored coefficients. print_coeffs renders only the forward
 * coefficients.
 */
#include "clustering/numeric/perspective.h"

#include <charconv>
#include <cmath>
#include <utility>

namespace qv::clustering::numeric {

namespace {

using Matrix8 = std::array<std::array<double, 8>, 8>;
// The coefficients of x' = x, y' = y: c0 and c4 are 1 and the denominator reduces to 1. It is
// returned when the system cannot be inverted.
constexpr std::array<double, 8> kIdentity{1, 0, 0, 0, 1, 0, 0, 0};

Matrix8 matrix8_multiply(const Matrix8& a, const Matrix8& b) {
    Matrix8 out{};
    for (size_t i = 0; i < 8; ++i) {
        for (size_t j = 0; j < 8; ++j) {
            double sum = 0;
            for (size_t k = 0; k < 8; ++k) sum += a[i][k] * b[k][j];
            out[i][j] = sum;
        }
    }
    return out;
}

Matrix8 transpose(const Matrix8& m) {
    Matrix8 out{};
    for (size_t i = 0; i < 8; ++i) {
        for (size_t j = 0; j < 8; ++j) out[j][i] = m[i][j];
    }
    return out;
}

// Gauss-Jordan with partial pivoting; no inverse when a pivot is exactly zero.
bool invert(Matrix8 m, Matrix8& inverse) {
    inverse = {};
    for (size_t i = 0; i < 8; ++i) inverse[i][i] = 1;
    for (size_t k = 0; k < 8; ++k) {
        size_t pivot = k;
        for (size_t j = k + 1; j < 8; ++j) {
            if (std::abs(m[j][k]) > std::abs(m[pivot][k]))
                pivot = j;
        }
        std::swap(m[k], m[pivot]);
        std::swap(inverse[k], inverse[pivot]);
        const double p = m[k][k];
        if (p == 0)
            return false;
        for (size_t c = 0; c < 8; ++c) {
            m[k][c] /= p;
            inverse[k][c] /= p;
        }
        for (size_t r = 0; r < 8; ++r) {
            if (r == k)
                continue;
            const double f = m[r][k];
            if (f == 0)
                continue;
            for (size_t c = 0; c < 8; ++c) {
                m[r][c] -= f * m[k][c];
                inverse[r][c] -= f * inverse[k][c];
            }
        }
    }
    return true;
}

PointF64 apply(const std::array<double, 8>& c, PointF64 p) {
    // Both coordinates share this denominator; where it is zero the division gives infinite or NaN
    // coordinates.
    const double w = c[6] * p.x + c[7] * p.y + 1;
    return {(c[0] * p.x + c[1] * p.y + c[2]) / w, (c[3] * p.x + c[4] * p.y + c[5]) / w};
}

}  // namespace

std::array<double, 8> solve_perspective_coeffs(const Quadrilateral& from, const Quadrilateral& to) {
    Matrix8 a{};
    std::array<double, 8> b{};
    for (size_t i = 0; i < 4; ++i) {
        const double x = from[i].x, y = from[i].y, tx = to[i].x, ty = to[i].y;
        // Rearranging tx = (c0 x + c1 y + c2) / (c6 x + c7 y + 1) gives c0 x + c1 y + c2 - c6 x tx
        // - c7 y tx = tx, which is linear in the coefficients. The next row does the same for ty.
        a[2 * i] = {x, y, 1, 0, 0, 0, -x * tx, -y * tx};
        a[2 * i + 1] = {0, 0, 0, x, y, 1, -x * ty, -y * ty};
        b[2 * i] = tx;
        b[2 * i + 1] = ty;
    }
    const Matrix8 at = transpose(a);
    Matrix8 inverse;
    // Solves (A^T A) c = A^T b. With exactly four corners A is square, so this equals A c = b
    // whenever A^T A is invertible.
    if (!invert(matrix8_multiply(at, a), inverse))
        return kIdentity;
    const Matrix8 solver = matrix8_multiply(inverse, at);
    std::array<double, 8> c{};
    for (size_t i = 0; i < 8; ++i) {
        double sum = 0;
        for (size_t k = 0; k < 8; ++k) sum += solver[i][k] * b[k];
        // Rounding to ten decimals removes tiny residues left by the elimination: 0.99999999999997
        // becomes 1.
        c[i] = std::round(sum * 1e10) / 1e10;
    }
    return c;
}

PerspectiveTransform PerspectiveTransform::new_(const Quadrilateral& source,
                                                const Quadrilateral& destination) {
    return {solve_perspective_coeffs(source, destination), solve_perspective_coeffs(destination, source)};
}

PerspectiveTransform PerspectiveTransform::from_point_f64(Quadrilateral source, Quadrilateral destination) {
    return new_(source, destination);
}

PointF64 PerspectiveTransform::transform(PointF64 p) const {
    return apply(coeffs, p);
}

PointF64 PerspectiveTransform::transform_inverse(PointF64 p) const {
    return apply(inverse_coeffs, p);
}

std::string PerspectiveTransform::print_coeffs() const {
    std::string text = "[";
    for (size_t i = 0; i < coeffs.size(); ++i) {
        char buffer[400];
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, coeffs[i], std::chars_format::fixed);
        std::string number(buffer, result.ptr);
        if (number.find('.') == std::string::npos && std::isfinite(coeffs[i]))
            number += ".0";
        text += (i == 0 ? "" : ", ") + number;
    }
    return text + "]";
}

}  // namespace qv::clustering::numeric
