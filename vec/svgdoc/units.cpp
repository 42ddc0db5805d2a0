/*
 * Parses SVG lengths, length lists, viewBox and preserveAspectRatio values. LengthContext resolves
 * lengths to user units using its dpi, font size and viewport size. viewBoxTransform maps a
 * viewBox into a width by height viewport, aligning it and either meeting or slicing.
 */
#include "vec/svgdoc/units.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "base/svg/number_scanner.h"
#include "base/strings/strings.h"

namespace qv::svgdoc {

namespace {

// Units match without regard to case, no unit text means a plain number, and any other unit text
// fails.
std::optional<Length::Unit> unitFrom(std::string_view text) {
    using U = Length::Unit;
    if (text.empty()) return U::none;
    const std::string lower = strings::toLower(text);
    if (lower == "px") return U::px;
    if (lower == "pt") return U::pt;
    if (lower == "pc") return U::pc;
    if (lower == "mm") return U::mm;
    if (lower == "cm") return U::cm;
    if (lower == "in") return U::in;
    if (lower == "em") return U::em;
    if (lower == "ex") return U::ex;
    if (lower == "%") return U::percent;
    return std::nullopt;
}

// Scans the run of letters and % after the number as the unit, then rewinds to measure exactly
// what was consumed. "3mm" gives 3 mm, while "3mmx" fails because "mmx" is no unit.
std::optional<Length> scanLength(NumberScanner& in) {
    const auto n = in.number();
    if (!n) return std::nullopt;
    const std::size_t start = in.position();
    while (!in.atEnd() && (std::isalpha(static_cast<unsigned char>(in.peek())) || in.peek() == '%')) in.advance();
    const auto rest = in.rest();
    in.setPosition(start);
    const auto unitText = in.rest().substr(0, in.rest().size() - rest.size());
    const auto unit = unitFrom(unitText);
    if (!unit) return std::nullopt;
    in.setPosition(start + unitText.size());
    return Length{*n, *unit};
}

}  // namespace

// The trimmed text must be exactly one length; "5 px" fails, since the space ends the unit before
// "px".
std::optional<Length> parseLength(std::string_view text) {
    NumberScanner in(trimSpaces(text));
    auto length = scanLength(in);
    if (!length || !in.atEnd()) return std::nullopt;
    return length;
}

// One bad item fails the whole list, while empty or all-separator text gives an empty list.
std::optional<std::vector<Length>> parseLengthList(std::string_view text) {
    NumberScanner in(trimSpaces(text));
    std::vector<Length> out;
    while (true) {
        in.skipSeparators();
        if (in.atEnd()) break;
        auto length = scanLength(in);
        if (!length) return std::nullopt;
        out.push_back(*length);
    }
    return out;
}

double LengthContext::resolve(const Length& length, Axis axis) const {
    using U = Length::Unit;
    switch (length.unit) {
        case U::none:
        case U::px: return length.value;
        // At 96 dpi, 12pt resolves to 16 and 1in to 96.
        case U::pt: return length.value * dpi / 72;
        case U::pc: return length.value * dpi / 6;
        case U::mm: return length.value * dpi / 25.4;
        case U::cm: return length.value * dpi / 2.54;
        case U::in: return length.value * dpi;
        case U::em: return length.value * fontSize;
        // An ex is taken as half the font size.
        case U::ex: return length.value * fontSize / 2;
        case U::percent: {
            double base = 0;
            if (axis == Axis::x) base = viewportWidth;
            else if (axis == Axis::y) base = viewportHeight;
            else base = std::sqrt((viewportWidth * viewportWidth + viewportHeight * viewportHeight) / 2);
            return length.value / 100 * base;
        }
    }
    return length.value;
}

// A missing or unparsable value gives the fallback.
double LengthContext::resolve(std::optional<std::string_view> text, Axis axis, double fallback) const {
    if (!text) return fallback;
    const auto length = parseLength(*text);
    return length ? resolve(*length, axis) : fallback;
}

PreserveAspectRatio parsePreserveAspectRatio(std::string_view text) {
    using A = PreserveAspectRatio::Align;
    PreserveAspectRatio par;
    std::string words(trimSpaces(text));
    // A leading defer is dropped. An unknown alignment keeps the default, and any second word
    // other than slice means meet.
    if (words.starts_with("defer")) words = std::string(trimSpaces(std::string_view(words).substr(5)));
    const auto space = words.find_first_of(" \t\r\n");
    const std::string align = words.substr(0, space);
    const std::string meet = space == std::string::npos ? "" : std::string(trimSpaces(std::string_view(words).substr(space)));
    static const std::pair<const char*, A> names[] = {
        {"none", A::none},         {"xMinYMin", A::xMinYMin}, {"xMidYMin", A::xMidYMin}, {"xMaxYMin", A::xMaxYMin},
        {"xMinYMid", A::xMinYMid}, {"xMidYMid", A::xMidYMid}, {"xMaxYMid", A::xMaxYMid}, {"xMinYMax", A::xMinYMax},
        {"xMidYMax", A::xMidYMax}, {"xMaxYMax", A::xMaxYMax},
    };
    for (const auto& [name, value] : names) {
        if (align == name) par.align = value;
    }
    par.slice = meet == "slice";
    return par;
}

std::optional<Rect> parseViewBox(std::string_view text) {
    NumberScanner in(text);
    double v[4];
    for (double& value : v) {
        auto n = in.number();
        if (!n) return std::nullopt;
        value = *n;
    }
    in.skipSeparators();
    // Exactly four numbers are required, and a zero or negative width or height rejects the
    // viewBox.
    if (!in.atEnd() || v[2] <= 0 || v[3] <= 0) return std::nullopt;
    return Rect{v[0], v[1], v[2], v[3]};
}

Transform viewBoxTransform(const Rect& vb, const PreserveAspectRatio& par, double width, double height) {
    using A = PreserveAspectRatio::Align;
    double sx = width / vb.width, sy = height / vb.height;
    if (par.align == A::none) {
        // none scales each axis separately, so the aspect ratio is not kept.
        return Transform::scale(sx, sy) * Transform::translate(-vb.x, -vb.y);
    }
    // viewBox 0 0 100 50 into 200 by 200 gives sx 2 and sy 4. Meet uses scale 2, leaving 100 spare
    // in y, so xMidYMid shifts y by 50. Slice uses scale 4, overflowing x by 200, so the shift in
    // x is -100.
    const double s = par.slice ? std::max(sx, sy) : std::min(sx, sy);
    const double extraX = width - vb.width * s, extraY = height - vb.height * s;
    double tx = 0, ty = 0;
    switch (par.align) {
        case A::xMidYMin: case A::xMidYMid: case A::xMidYMax: tx = extraX / 2; break;
        case A::xMaxYMin: case A::xMaxYMid: case A::xMaxYMax: tx = extraX; break;
        default: break;
    }
    switch (par.align) {
        case A::xMinYMid: case A::xMidYMid: case A::xMaxYMid: ty = extraY / 2; break;
        case A::xMinYMax: case A::xMidYMax: case A::xMaxYMax: ty = extraY; break;
        default: break;
    }
    // The viewBox origin moves to zero first, then the uniform scale applies, then the alignment
    // offset.
    return Transform::translate(tx, ty) * Transform::scale(s, s) * Transform::translate(-vb.x, -vb.y);
}

}  // namespace qv::svgdoc
