#pragma once
// Shape lists back to SVG text: numbers, colours, path data and the whole document.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vec/fabrication/shape_model.h"

namespace qv::fabrication {

// Two decimals at most, trailing zeros and point dropped; "0" for non-finite values.
std::string geometry_format_number(double value);
std::string geometry_color_hex(RGB color);
std::string geometry_write_path_data(const FabPath& path);

std::string geometry_write_svg_document(const ShapeList& shapes, std::optional<double> physical_width,
                                        std::optional<std::string> units,
                                        const std::vector<std::string>& extra_elements, double width,
                                        double height);
std::string geometry_write_svg_plain(const ShapeList& shapes, const std::vector<std::string>& extra_elements,
                                     double width, double height);

// A number with a fixed count of decimals, rounded halves away from zero on the decimal value.
std::string format_fixed(double value, int decimals);

}  // namespace qv::fabrication
