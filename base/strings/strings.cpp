/*
 * String helpers that return views into their input wherever they can. trim recognizes Unicode
 * white space in UTF-8 through unicodeSpaceLength, and whitespaceEndingAt runs the same test
 * backwards. The other helpers are ASCII-only or split on bytes.
 */
#include "base/strings/strings.h"

namespace qv::strings {

namespace {

// The start of the white-space character that ends just before `end`, or `end` when none does.
std::size_t whitespaceEndingAt(std::string_view text, std::size_t end) {
    // The white-space characters are 1 to 3 bytes long, so each length is tried back from end; for
    // text ending in C2 A0, length 1 (at A0) gives 0 and length 2 (at C2) gives 2, so it returns
    // end - 2.
    for (std::size_t length = 1; length <= 3 && length <= end; ++length) {
        if (unicodeSpaceLength(text, end - length) == length) return end - length;
    }
    return end;
}

} // namespace

// Gives the byte length (1 to 3) of a white-space character starting at i, or 0. Bytes past the
// end read as 0, so a sequence cut short at the end never matches.
std::size_t unicodeSpaceLength(std::string_view text, std::size_t i) {
    auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    unsigned char b0 = byte(i);
    // Space and tab through carriage return (0x09 to 0x0D).
    if (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0D)) return 1;
    // U+0085 and U+00A0 (no-break space).
    if (b0 == 0xC2 && (byte(i + 1) == 0x85 || byte(i + 1) == 0xA0)) return 2;
    if (b0 == 0xE1 && byte(i + 1) == 0x9A && byte(i + 2) == 0x80) return 3; // U+1680
    if (b0 == 0xE2 && byte(i + 1) == 0x80) {
        unsigned char b2 = byte(i + 2);
        // U+2000 to U+200A, U+2028, U+2029 and U+202F.
        if ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF) return 3;
    }
    if (b0 == 0xE2 && byte(i + 1) == 0x81 && byte(i + 2) == 0x9F) return 3; // U+205F
    if (b0 == 0xE3 && byte(i + 1) == 0x80 && byte(i + 2) == 0x80) return 3; // U+3000
    return 0;
}

std::string_view trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = unicodeSpaceLength(text, begin);
        if (length == 0) break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = whitespaceEndingAt(text, end);
        // Stops when no white space ends here, and keeps the end from moving back past the trimmed
        // start.
        if (start == end || start < begin) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string_view trimAsciiSpace(std::string_view text) {
    constexpr std::string_view kSpaces = " \t\n\r\f\v";
    const auto start = text.find_first_not_of(kSpaces);
    if (start == std::string_view::npos) return {};
    // find_last_not_of cannot be npos here, because a non-space byte was found at start.
    return text.substr(start, text.find_last_not_of(kSpaces) - start + 1);
}

// Only ASCII letters change; every other byte, UTF-8 included, is copied as is.
std::string toLower(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

std::string toUpper(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
    return result;
}

std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) end = text.size();
        // Empty pieces are dropped, so "a,,b" gives "a" and "b", and leading or trailing
        // separators give nothing.
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

// Separators count only outside quotes and parentheses: "f(a,b),c" on ',' gives "f(a,b)" and "c".
// Empty parts are kept, so an empty text gives one empty part. An unclosed quote swallows the rest
// of the text.
std::vector<std::string_view> splitTopLevel(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    int depth = 0;
    char quote = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote) {
            if (c == quote) quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == '(') {
            ++depth;
        } else if (c == ')') {
            // A stray ')' does not drive the depth below zero, so later separators still split.
            depth = depth > 0 ? depth - 1 : 0;
        } else if (c == separator && depth == 0) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    parts.push_back(text.substr(start));
    return parts;
}

} // namespace qv::strings
