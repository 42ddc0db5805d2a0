/*
 * Implements the SVG number grammar over a string_view with a single cursor. number() and flag()
 * each save the cursor, skip separators and restore the cursor on failure, so a caller can try one
 * reading and fall back to another. parseNumber wraps number() to require that the whole trimmed
 * text is one number. The white-space set used by isSvgSpace and trimSpaces has no vertical tab.
 */
#include "base/svg/number_scanner.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <string>

namespace qv {

bool isSvgSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string_view trimSpaces(std::string_view text) {
    while (!text.empty() && isSvgSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSvgSpace(text.back())) text.remove_suffix(1);
    return text;
}

void NumberScanner::skipSpaces() {
    while (!atEnd() && isSvgSpace(text_[pos_])) ++pos_;
}

void NumberScanner::skipSeparators() {
    skipSpaces();
    // Only one comma is consumed, so a second comma is left for the caller.
    if (!atEnd() && text_[pos_] == ',') {
        ++pos_;
        skipSpaces();
    }
}

std::optional<double> NumberScanner::number() {
    const std::size_t saved = pos_;
    skipSeparators();
    const std::size_t start = pos_;
    std::size_t i = pos_;
    // The cast to unsigned char keeps isdigit defined for bytes above 127 in UTF-8 text.
    auto digit = [&](std::size_t k) { return k < text_.size() && std::isdigit(static_cast<unsigned char>(text_[k])); };
    if (i < text_.size() && (text_[i] == '+' || text_[i] == '-')) ++i;
    bool digits = false;
    while (digit(i)) ++i, digits = true;
    if (i < text_.size() && text_[i] == '.') {
        ++i;
        while (digit(i)) ++i, digits = true;
    }
    if (!digits) {
        pos_ = saved;
        return std::nullopt;
    }
    // The exponent is taken only when digits follow, so "3em" reads 3 and leaves "em".
    if (i < text_.size() && (text_[i] == 'e' || text_[i] == 'E')) {
        std::size_t k = i + 1;
        if (k < text_.size() && (text_[k] == '+' || text_[k] == '-')) ++k;
        if (digit(k)) {
            while (digit(k)) ++k;
            i = k;
        }
    }
    std::string_view token = text_.substr(start, i - start);
    // from_chars rejects a leading '+', so it is dropped: "+4" is parsed as "4".
    if (!token.empty() && token.front() == '+') token.remove_prefix(1);
    double value = 0;
    const auto result = std::from_chars(token.data(), token.data() + token.size(), value);
    // On an out-of-range token, from_chars leaves value untouched, so "1e999" reads as 0 and is
    // still consumed.
    if (result.ec != std::errc{} && result.ec != std::errc::result_out_of_range) {
        pos_ = saved;
        return std::nullopt;
    }
    if (!std::isfinite(value)) value = 0;
    pos_ = i;
    return value;
}

std::optional<bool> NumberScanner::flag() {
    const std::size_t saved = pos_;
    skipSeparators();
    if (!atEnd() && (text_[pos_] == '0' || text_[pos_] == '1')) {
        // Exactly one character is read, so packed arc flags such as "10" give true, then false.
        return text_[pos_++] == '1';
    }
    pos_ = saved;
    return std::nullopt;
}

std::optional<double> parseNumber(std::string_view text) {
    NumberScanner scanner(trimSpaces(text));
    auto value = scanner.number();
    // Trailing text fails the whole parse: "1 2" and "3px" give nullopt.
    if (!value || !scanner.atEnd()) return std::nullopt;
    return value;
}

}  // namespace qv
