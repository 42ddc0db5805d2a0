#include "base/svg/text_utils.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace qv::svgtext {

namespace {

// Length of the Unicode white-space character starting at `text[i]`, 0 when there is none.
std::size_t whitespaceAt(std::string_view text, std::size_t i) {
    auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    unsigned char b0 = byte(i);
    if (b0 == ' ' || (b0 >= 0x09 && b0 <= 0x0D)) return 1;
    if (b0 == 0xC2 && (byte(i + 1) == 0x85 || byte(i + 1) == 0xA0)) return 2;
    if (b0 == 0xE1 && byte(i + 1) == 0x9A && byte(i + 2) == 0x80) return 3; // U+1680
    if (b0 == 0xE2 && byte(i + 1) == 0x80) {
        unsigned char b2 = byte(i + 2);
        if ((b2 >= 0x80 && b2 <= 0x8A) || b2 == 0xA8 || b2 == 0xA9 || b2 == 0xAF) return 3;
    }
    if (b0 == 0xE2 && byte(i + 1) == 0x81 && byte(i + 2) == 0x9F) return 3; // U+205F
    if (b0 == 0xE3 && byte(i + 1) == 0x80 && byte(i + 2) == 0x80) return 3; // U+3000
    return 0;
}

// The start of the white-space character that ends just before `end`, or `end` when none does.
std::size_t whitespaceEndingAt(std::string_view text, std::size_t end) {
    for (std::size_t length = 1; length <= 3 && length <= end; ++length) {
        if (whitespaceAt(text, end - length) == length) return end - length;
    }
    return end;
}

locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace

std::string_view trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t length = whitespaceAt(text, begin);
        if (length == 0) break;
        begin += length;
    }
    std::size_t end = text.size();
    while (end > begin) {
        std::size_t start = whitespaceEndingAt(text, end);
        if (start == end || start < begin) break;
        end = start;
    }
    return text.substr(begin, end - begin);
}

std::string_view trimAsciiSpace(std::string_view text) {
    constexpr std::string_view kSpaces = " \t\n\r\f\v";
    const auto start = text.find_first_not_of(kSpaces);
    if (start == std::string_view::npos) return {};
    return text.substr(start, text.find_last_not_of(kSpaces) - start + 1);
}

std::string toLower(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return result;
}

std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of(separators, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) pieces.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return pieces;
}

std::vector<std::string_view> splitList(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0, at = 0;
    auto flush = [&](std::size_t end) {
        if (end > start) pieces.push_back(text.substr(start, end - start));
    };
    while (at < text.size()) {
        const std::size_t space = whitespaceAt(text, at);
        const std::size_t separator = space ? space : text[at] == ',' ? 1 : 0;
        if (separator == 0) {
            ++at;
            continue;
        }
        flush(at);
        at += separator;
        start = at;
    }
    flush(at);
    return pieces;
}

std::optional<std::vector<double>> parseListNumbers(std::string_view text) {
    std::vector<double> numbers;
    for (std::string_view piece : splitList(text)) {
        if (auto value = parseFiniteNumber(piece)) numbers.push_back(*value);
        else if (auto any = parseCNumber(piece); any && !std::isfinite(*any)) return std::nullopt;
    }
    return numbers;
}

std::optional<double> parseCNumber(std::string_view text) {
    if (text.empty() || whitespaceAt(text, 0) != 0) return std::nullopt;
    std::string owned(text);
    char* end = nullptr;
    double value = strtod_l(owned.c_str(), &end, cLocale());
    if (end != owned.c_str() + owned.size()) return std::nullopt;
    return value;
}

std::optional<double> parseFiniteNumber(std::string_view text) {
    std::size_t at = 0;
    auto digits = [&] {
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        return at > start;
    };
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    bool whole = digits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        whole = digits() || whole;
    }
    if (!whole) return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        if (!digits()) return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;
    auto value = parseCNumber(text);
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::string formatFixed2(double value) {
    locale_t previous = uselocale(cLocale());
    int length = std::snprintf(nullptr, 0, "%.2f", value);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.2f", value);
    uselocale(previous);
    return text;
}

} // namespace qv::svgtext
