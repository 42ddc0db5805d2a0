#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

namespace qv::clustering {

template <typename T>
struct Point2 {
    T x{};
    T y{};

    constexpr Point2() = default;
    constexpr Point2(T x_, T y_) : x(x_), y(y_) {}

    constexpr Point2 operator+(const Point2& o) const { return {T(x + o.x), T(y + o.y)}; }
    constexpr Point2 operator-(const Point2& o) const { return {T(x - o.x), T(y - o.y)}; }
    constexpr Point2 operator*(T k) const { return {T(x * k), T(y * k)}; }
    constexpr Point2& operator+=(const Point2& o) {
        x += o.x;
        y += o.y;
        return *this;
    }
    constexpr Point2& operator-=(const Point2& o) {
        x -= o.x;
        y -= o.y;
        return *this;
    }
    friend constexpr bool operator==(const Point2&, const Point2&) = default;

    constexpr T dot(const Point2& o) const { return x * o.x + y * o.y; }
    double norm() const { return std::hypot(double(x), double(y)); }
    Point2<double> to_point_f64() const { return {double(x), double(y)}; }
};

using PointI32 = Point2<int32_t>;
using PointF64 = Point2<double>;

// The text of one coordinate in path data.
// Integers ignore the precision. Floats: without a precision the shortest round-trip
// decimal (never exponent form); with precision 0 the rounded integer; with p >= 1 the
// value with p decimals, trailing zeros and a trailing '.' removed.
std::string number_format(int32_t value, std::optional<uint32_t> precision);
std::string number_format(double value, std::optional<uint32_t> precision);

}  // namespace qv::clustering
