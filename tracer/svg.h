#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "tracer/ir/vector.h"

namespace qv::tracer {

// Writes a VectorDocument as SVG text: one filled path per shape, each command in the
// shortest form the settings allow.
struct SvgWriter {
    std::optional<uint32_t> path_precision;
    bool relative_commands = false;
    bool shorthands = false;

    std::string write(const VectorDocument& doc) const;
    // Appends one path element, or nothing when the shape has no commands.
    void write_path_data(const Shape& shape, bool with_fill, std::string& out) const;
};

// Rounded to `precision` decimals (halves away from zero) or, without one, the shortest
// round-trip text; trailing zeros and a leading "0" before the point are dropped.
std::string format_svg_number(double value, std::optional<uint32_t> precision);

// Joins with "," except before a text that begins with "-".
std::string join_numbers(const std::vector<std::string>& texts);

std::string format_point_list(std::span<const PointF64> points, std::optional<uint32_t> precision);
std::string format_relative_point_list(std::span<const PointF64> points, PointF64 current,
                                       std::optional<uint32_t> precision);

// The most decimals a number is written with; a larger precision is refused before tracing,
// since each number would need that many bytes of room.
constexpr uint32_t kMaxPathPrecision = 65535;

// 10^precision by repeated squaring; shared with the rounding pass so both round alike.
double power_of_ten(uint32_t precision);
double round_to_factor(double value, double factor);

}  // namespace qv::tracer
