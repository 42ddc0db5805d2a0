#pragma once
// Reads the SVG number grammar out of attribute text: numbers separated by white space
// and/or one comma, with exponent forms and adjacent signs ("1-2" is two numbers).

#include <optional>
#include <string_view>

namespace qv {

class NumberScanner {
public:
    explicit NumberScanner(std::string_view text) : text_(text) {}

    // Skips white space and at most one comma.
    void skipSeparators();
    void skipSpaces();
    bool atEnd() const { return pos_ >= text_.size(); }
    char peek() const { return atEnd() ? '\0' : text_[pos_]; }
    void advance() { ++pos_; }
    std::size_t position() const { return pos_; }
    void setPosition(std::size_t pos) { pos_ = pos; }
    std::string_view rest() const { return text_.substr(pos_); }

    // A number at the current position (after separators), or nullopt leaving the position unchanged.
    std::optional<double> number();
    // An arc flag: the single digit 0 or 1, which needs no separator after it.
    std::optional<bool> flag();

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

// Parses a whole text as one number (surrounding white space allowed).
std::optional<double> parseNumber(std::string_view text);

bool isSvgSpace(char c);
std::string_view trimSpaces(std::string_view text);
// 0..15 for a hexadecimal digit of either case, -1 for anything else.
int hexDigitValue(char c);

}  // namespace qv
