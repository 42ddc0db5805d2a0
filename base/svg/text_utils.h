#pragma once
// Number lists and C-locale numbers of the SVG toolkit.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::svgtext {

// The pieces of a number list (a view box, points): separated by commas or Unicode white
// space, empty pieces dropped.
std::vector<std::string_view> splitList(std::string_view text);
// The whole text read as a C-locale floating-point literal (decimal or hexadecimal,
// infinity and not-a-number forms included); no leading blank, nothing left over.
std::optional<double> parseCNumber(std::string_view text);
// The plain decimal numbers of a list (splitList's pieces), words passed over; none when a
// piece is an infinite or not-a-number value, which would poison every later computation.
std::optional<std::vector<double>> parseListNumbers(std::string_view text);
// The whole text read as a plain decimal number, the form attribute numbers take: a sign,
// digits with an optional fraction, an optional exponent. Hexadecimal, infinity and
// not-a-number forms fail ("0x400" is no width), as does a value too large for a double.
std::optional<double> parseFiniteNumber(std::string_view text);
// printf-style "%.2f" in the C locale.
std::string formatFixed2(double value);

} // namespace qv::svgtext
