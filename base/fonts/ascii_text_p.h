#pragma once
// ASCII case folding and trimming for family names. Private to the font layer.

#include <string>
#include <string_view>

namespace qv::fonts::detail {

// fontconfig compares family names without regard to ASCII case; so do the face tables.
inline std::string asciiLowercase(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

// The text without any of the characters at either end.
inline std::string_view trimmed(std::string_view text, std::string_view characters) {
    const auto first = text.find_first_not_of(characters);
    if (first == std::string_view::npos) return {};
    return text.substr(first, text.find_last_not_of(characters) - first + 1);
}

}  // namespace qv::fonts::detail
