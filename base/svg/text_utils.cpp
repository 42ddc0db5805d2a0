/*
 * Reads and writes numbers independently of the user's locale and splits attribute lists.
 * splitList cuts text at Unicode spaces and commas. parseFiniteNumber accepts only plain decimal
 * text and hands it to parseCNumber, which calls strtod_l under a C locale so '.' is always the
 * decimal point. parseListNumbers combines these to read whole lists, and formatFixed2 prints with
 * two decimals under the same locale.
 */
#include "base/svg/text_utils.h"

#include "base/strings/strings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace qv::svgtext {

namespace {



// Created once, on first use, and kept for the life of the process; the static's initialisation
// happens only once even under concurrent first calls.
locale_t cLocale() {
    static locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return locale;
}

} // namespace





// Returns views into text, so the caller must keep text alive while using them. Empty pieces are
// skipped: "1, ,2" gives "1" and "2".
std::vector<std::string_view> splitList(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t start = 0, at = 0;
    auto flush = [&](std::size_t end) {
        if (end > start) pieces.push_back(text.substr(start, end - start));
    };
    while (at < text.size()) {
        const std::size_t space = strings::unicodeSpaceLength(text, at);
        // A Unicode space may span several bytes, and its full length is skipped; a comma is one
        // byte.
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

// Pieces that are not plain decimals are skipped, so "1 0x3 2" gives {1, 2}. A piece that strtod
// reads as infinite or NaN, such as "inf" or "1e999", rejects the whole list instead.
std::optional<std::vector<double>> parseListNumbers(std::string_view text) {
    std::vector<double> numbers;
    for (std::string_view piece : splitList(text)) {
        if (auto value = parseFiniteNumber(piece)) numbers.push_back(*value);
        else if (auto any = parseCNumber(piece); any && !std::isfinite(*any)) return std::nullopt;
    }
    return numbers;
}

// Accepts anything strtod reads in full, including hex, inf and nan. Leading space is refused
// because strtod would skip it silently, and trailing space fails the end check.
std::optional<double> parseCNumber(std::string_view text) {
    if (text.empty() || strings::unicodeSpaceLength(text, 0) != 0) return std::nullopt;
    // strtod needs a terminated string, which a string_view does not guarantee.
    std::string owned(text);
    char* end = nullptr;
    double value = strtod_l(owned.c_str(), &end, cLocale());
    if (end != owned.c_str() + owned.size()) return std::nullopt;
    return value;
}

std::optional<double> parseFiniteNumber(std::string_view text) {
    std::size_t at = 0;
    // Consumes a run of ASCII digits and reports whether there was at least one.
    auto digits = [&] {
        const std::size_t start = at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
        return at > start;
    };
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    bool whole = digits();
    if (at < text.size() && text[at] == '.') {
        ++at;
        // digits() must run before the ||, otherwise a true whole would skip it and leave the
        // fraction unconsumed. A number needs a digit on at least one side of the point, so ".5"
        // and "5." pass but "." fails.
        whole = digits() || whole;
    }
    if (!whole) return std::nullopt;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
        // An exponent needs digits, so "1e" and "1e+" are refused.
        if (!digits()) return std::nullopt;
    }
    if (at != text.size()) return std::nullopt;
    auto value = parseCNumber(text);
    // Text of the right form can still overflow: "1e999" becomes infinity and is refused.
    if (!value || !std::isfinite(*value)) return std::nullopt;
    return value;
}

std::string formatFixed2(double value) {
    // uselocale changes only the calling thread's locale, and the previous one is restored before
    // returning.
    locale_t previous = uselocale(cLocale());
    // The first call only measures the length: 3.14159 gives 4 for "3.14".
    int length = std::snprintf(nullptr, 0, "%.2f", value);
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, "%.2f", value);
    uselocale(previous);
    return text;
}

} // namespace qv::svgtext
