/*
 * Turns a VectorDocument into SVG text. write emits the header and then each shape's path; when
 * shorthands is on, consecutive shapes with the same fill are grouped into one g element.
 * write_path_data feeds every command of a shape through a PathDataWriter. That writer tracks the
 * current point, the subpath start and the previous second control point to choose the shortest
 * absolute, relative or shorthand form. Every number goes through format_svg_number, which rounds
 * to the precision, writes up to nine decimals from an integer count of units, and then trims
 * zeros.
 */
#include "tracer/svg.h"

#include <array>
#include <charconv>
#include <cmath>

namespace qv::tracer {

// Exponentiation by squaring: precision 5 (binary 101) multiplies the result by 10 and by 10^4
// while base squares through 10, 100 and 10^4, giving 10^5.
double power_of_ten(uint32_t precision) {
    double result = 1.0, base = 10.0;
    for (uint32_t e = precision; e != 0; e >>= 1) {
        if (e & 1)
            result *= base;
        base *= base;
    }
    return result;
}

double round_to_factor(double value, double factor) {
    // std::round sends halves away from zero; for example, 1.25 with factor 10 gives 12.5, which
    // rounds to 13, so the result is 1.3.
    return std::round(value * factor) / factor;
}

namespace {

std::string fixed_text(double v, std::optional<uint32_t> precision) {
    // Room for 309 integer digits or 324 leading fraction digits, plus the decimals asked for.
    constexpr size_t kRoom = 400;
    // The stack buffer covers precisions up to 64 decimals; a larger precision switches to the
    // heap string, which is sized to match.
    char local[kRoom + 64];
    std::string heap;
    const size_t size = kRoom + precision.value_or(0);
    char* first = local;
    if (size > sizeof(local)) {
        heap.resize(size);
        first = heap.data();
    }
    // Without a precision, to_chars in fixed format gives the shortest text that reads back to the
    // same double.
    auto res = precision ? std::to_chars(first, first + size, v, std::chars_format::fixed,
                                         static_cast<int>(*precision))
                         : std::to_chars(first, first + size, v, std::chars_format::fixed);
    return std::string(first, res.ptr);
}

// Decimals up to which a rounded number is written from its count of units (see below).
constexpr uint32_t kCountedDecimals = 9;
// Counts of units below this are whole doubles, and a rounded number of this size lies within
// far less than half a unit of its count, so the count's digits are the correctly rounded text.
constexpr double kCountedLimit = 0x1p51;
constexpr std::array<uint64_t, kCountedDecimals + 1> kUnitsPerOne{
    1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000, 1000000000};

// A number already rounded to `decimals` places is a whole number of units of 10^-decimals, and
// the fixed-point text of its exact value at that precision is that count's digits with the
// point set in: written from the count, a path's thousands of numbers skip the general
// conversion, which costs as much as the rest of writing the document.
std::string counted_text(double rounded, double factor, uint32_t decimals) {
    // nearbyint recovers the exact whole count; for example, 3.14 with factor 100 gives 314, so
    // whole is 3 and part is 14.
    const double count = std::nearbyint(rounded * factor);
    const uint64_t units = uint64_t(std::fabs(count));
    const uint64_t whole = units / kUnitsPerOne[decimals], part = units % kUnitsPerOne[decimals];
    char text[48];
    char* end = text;
    if (count < 0)
        *end++ = '-';
    end = std::to_chars(end, text + sizeof text, whole).ptr;
    if (decimals > 0) {
        *end++ = '.';
        uint64_t rest = part;
        // The fraction digits are written right to left into a fixed width so their leading zeros
        // stay: part 5 at three decimals becomes 005.
        for (uint32_t i = decimals; i-- > 0; rest /= 10) end[i] = char('0' + rest % 10);
        end += decimals;
    }
    return std::string(text, end);
}

// Appends one number of a list: a comma separates it unless it begins with "-".
void append_joined(std::string& out, bool first, const std::string& text) {
    // SVG number lists allow a minus sign to serve as the separator, so "3" followed by "-2" joins
    // as "3-2".
    if (!first && (text.empty() || text[0] != '-'))
        out += ',';
    out += text;
}

// Only text containing a point loses trailing zeros, so "100" stays as it is. For example,
// "12.000" becomes "12", "0.500" becomes ".5" and "-0.250" becomes "-.25".
void trim_number(std::string& s) {
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.')
            s.pop_back();
    }
    if (s.size() < 2)
        return;
    if (s.compare(0, 2, "0.") == 0) {
        s.erase(0, 1);
    } else if (s.compare(0, 3, "-0.") == 0) {
        s.erase(1, 1);
    }
}

class PathDataWriter {
  public:
    explicit PathDataWriter(const SvgWriter& settings) : s_(settings) {}

    void command(const PathCmd& cmd, std::string& out) {
        switch (cmd.kind) {
            case PathCmd::Kind::MoveTo:
                move_to(cmd.p[0], out);
                break;
            case PathCmd::Kind::LineTo:
                line_to(cmd.p[0], out);
                break;
            case PathCmd::Kind::CubicTo:
                cubic_to(cmd.p[0], cmd.p[1], cmd.p[2], out);
                break;
            case PathCmd::Kind::Close:
                // Z moves the current point back to the subpath start, so later relative commands
                // measure from there, and it rules out an S shorthand for the next curve.
                out += 'Z';
                cur_ = start_;
                prev_cubic_ = false;
                break;
        }
    }

  private:
    std::string num(double v) const { return format_svg_number(v, s_.path_precision); }
    std::string pair(double x, double y) const {
        std::string out = num(x);
        append_joined(out, false, num(y));
        return out;
    }

    // Keeps the first of the shortest candidates.
    static void keep_shorter(std::string& best, std::string candidate) {
        if (best.empty() || candidate.size() < best.size())
            best = std::move(candidate);
    }

    void move_to(PointF64 p, std::string& out) {
        std::string text = "M" + pair(p.x, p.y);
        // The first move of a path is always absolute; later moves take the relative form only
        // when it is strictly shorter.
        if (moved_ && s_.relative_commands) {
            std::string rel = "m" + pair(p.x - cur_.x, p.y - cur_.y);
            if (rel.size() < text.size())
                text = std::move(rel);
        }
        moved_ = true;
        out += text;
        cur_ = start_ = p;
        prev_cubic_ = false;
    }

    void line_to(PointF64 p, std::string& out) {
        std::string best;
        // The test is exact equality of the unrounded doubles, so H or V is chosen only when the
        // coordinate is truly unchanged.
        if (s_.shorthands && p.y == cur_.y) {
            keep_shorter(best, "H" + num(p.x));
            if (s_.relative_commands)
                keep_shorter(best, "h" + num(p.x - cur_.x));
        }
        if (s_.shorthands && p.x == cur_.x) {
            keep_shorter(best, "V" + num(p.y));
            if (s_.relative_commands)
                keep_shorter(best, "v" + num(p.y - cur_.y));
        }
        // Candidates are tried in the order H, h, V, v, L, l, and a tie keeps the earlier one, so
        // an absolute form beats a relative form of equal length.
        keep_shorter(best, "L" + pair(p.x, p.y));
        if (s_.relative_commands)
            keep_shorter(best, "l" + pair(p.x - cur_.x, p.y - cur_.y));
        out += best;
        cur_ = p;
        prev_cubic_ = false;
    }

    void cubic_to(PointF64 c1, PointF64 c2, PointF64 e, std::string& out) {
        std::string best;
        // S is allowed only when c1 lies, within 1e-6, at the reflection of the previous second
        // control point about the current point, which is the point the shorthand implies; for
        // example, cur_ (2,0) and prev_c2_ (1,0) require c1 (3,0).
        if (s_.shorthands && prev_cubic_ && std::abs(2 * cur_.x - prev_c2_.x - c1.x) < 1e-6 &&
            std::abs(2 * cur_.y - prev_c2_.y - c1.y) < 1e-6) {
            const std::array<PointF64, 2> pts{c2, e};
            keep_shorter(best, "S" + format_point_list(pts, s_.path_precision));
            if (s_.relative_commands)
                keep_shorter(best, "s" + format_relative_point_list(pts, cur_, s_.path_precision));
        }
        const std::array<PointF64, 3> pts{c1, c2, e};
        keep_shorter(best, "C" + format_point_list(pts, s_.path_precision));
        if (s_.relative_commands)
            keep_shorter(best, "c" + format_relative_point_list(pts, cur_, s_.path_precision));
        out += best;
        cur_ = e;
        // prev_c2_ is kept in absolute coordinates for the next reflection test.
        prev_c2_ = c2;
        prev_cubic_ = true;
    }

    const SvgWriter& s_;
    PointF64 cur_{0, 0};
    PointF64 start_{0, 0};
    PointF64 prev_c2_{0, 0};
    bool prev_cubic_ = false;
    bool moved_ = false;
};

}  // namespace

std::string format_svg_number(double value, std::optional<uint32_t> precision) {
    double v = value;
    // Without a precision the factor is 1 and no rounding happens.
    const double factor = precision ? power_of_ten(*precision) : 1.0;
    if (precision)
        v = round_to_factor(v, factor);
    // This also catches negative zero and values that round to zero, so no "-0" is ever written.
    if (v == 0.0)
        return "0";
    std::string s = precision && *precision <= kCountedDecimals && std::fabs(v * factor) < kCountedLimit
                        ? counted_text(v, factor, *precision)
                        : fixed_text(v, precision);
    trim_number(s);
    return s;
}

std::string join_numbers(const std::vector<std::string>& texts) {
    std::string out;
    for (size_t i = 0; i < texts.size(); ++i) append_joined(out, i == 0, texts[i]);
    return out;
}

std::string format_point_list(std::span<const PointF64> points, std::optional<uint32_t> precision) {
    return format_relative_point_list(points, {0, 0}, precision);
}

std::string format_relative_point_list(std::span<const PointF64> points, PointF64 current,
                                       std::optional<uint32_t> precision) {
    std::string out;
    for (size_t i = 0; i < points.size(); ++i) {
        append_joined(out, i == 0, format_svg_number(points[i].x - current.x, precision));
        append_joined(out, false, format_svg_number(points[i].y - current.y, precision));
    }
    return out;
}

void SvgWriter::write_path_data(const Shape& shape, bool with_fill, std::string& out) const {
    PathDataWriter writer(*this);
    std::string data;
    for (const SubPath& sub : shape.paths.subpaths)
        for (const PathCmd& cmd : sub.cmds) writer.command(cmd, data);
    if (data.empty())
        return;
    out += "<path d=\"";
    out += data;
    if (with_fill) {
        out += "\" fill=\"";
        out += shape.color.to_hex_string();
    }
    out += "\"/>\n";
}

std::string SvgWriter::write(const VectorDocument& doc) const {
    std::string out;
    out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out += "<!-- Generator: Clustrum Facetor 1.0.0 -->\n";
    out += "<svg version=\"1.1\" xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(doc.width) +
           "\" height=\"" + std::to_string(doc.height) + "\">\n";
    const auto& shapes = doc.shapes;
    // Grouping is tied to the shorthands setting; without it, every path carries its own fill
    // attribute.
    if (!shorthands) {
        for (const Shape& shape : shapes) write_path_data(shape, true, out);
    } else {
        for (size_t i = 0; i < shapes.size();) {
            const std::string fill = shapes[i].color.to_hex_string();
            size_t end = i + 1;
            while (end < shapes.size() && shapes[end].color.to_hex_string() == fill) ++end;
            // A colour that occurs only once in a row keeps its fill on the path, since a group
            // would take more text.
            if (end - i == 1) {
                write_path_data(shapes[i], true, out);
            } else {
                out += "<g fill=\"" + fill + "\">\n";
                for (size_t k = i; k < end; ++k) write_path_data(shapes[k], false, out);
                out += "</g>\n";
            }
            i = end;
        }
    }
    out += "</svg>\n";
    return out;
}

}  // namespace qv::tracer
