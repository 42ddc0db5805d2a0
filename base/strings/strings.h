#pragma once
// Trimming, ASCII case folding and splitting: the one copy every layer uses, so that an option,
// an identifier and an attribute are all normalised by the same rules.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv::strings {

// Length of the Unicode white-space character (UTF-8) starting at `text[i]`; 0 when none does.
std::size_t unicodeSpaceLength(std::string_view text, std::size_t i);
// Trims Unicode white space and line ends (UTF-8) from both ends.
std::string_view trim(std::string_view text);
// Trims only the C locale's white space (space, tab, line ends, vertical tab, form feed).
std::string_view trimAsciiSpace(std::string_view text);
// ASCII letters lower- or upper-cased; other bytes unchanged, so UTF-8 text passes intact.
std::string toLower(std::string_view text);
std::string toUpper(std::string_view text);
// Splits at any of the given single-byte separators, dropping empty pieces.
std::vector<std::string_view> split(std::string_view text, std::string_view separators);
// Splits at `separator` outside parentheses and quotes, keeping empty pieces: a list of CSS
// values whose own functions ("rgb(0, 0, 255)") hold the separator.
std::vector<std::string_view> splitTopLevel(std::string_view text, char separator);

} // namespace qv::strings
