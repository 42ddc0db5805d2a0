/*
 * Turns the fabrication shape model back into SVG text. Numbers pass through format_fixed, which
 * prints a fixed count of decimals with std::to_chars, and geometry_format_number, which rounds to
 * hundredths and trims zeros; colours become "#rrggbb". geometry_write_path_data writes each path
 * element as a command token with its points, and geometry_write_svg_document wraps that data in
 * path elements, one group for each run of consecutive shapes that share a layer id, then appends
 * the extra elements. A shape that is only stroked and whose data passes a million bytes is
 * written as several path elements, cut where subpaths start.
 */
#include "vec/fabrication/shape_writer.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "base/encoding/xml_escape.h"
#include "base/strings/strings.h"

namespace qv::fabrication {

std::string format_fixed(double value, int decimals) {
    // NaN and infinities print as zero, so the output never contains "nan" or "inf".
    if (!std::isfinite(value)) value = 0;
    // printf's "%.*f" digits, without its locale and its cost (documents write tens of thousands)
    char buffer[400];
    // If to_chars fails, for example when the requested decimals do not fit in 400 bytes, the end
    // pointer falls back to the buffer start and the text is empty.
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, written.ec == std::errc() ? written.ptr : buffer);
    // "-0.00" and the like carry no sign
    if (!text.empty() && text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

// For example, 3.14159 becomes round(314.159) / 100 = 3.14 and prints "3.14"; 2.5 prints "2.50"
// and is trimmed to "2.5"; 10 prints "10.00" and is trimmed to "10".
std::string geometry_format_number(double value) {
    if (!std::isfinite(value)) return "0";
    // beyond 2^52 every double is an integer and scaling by 100 would only lose digits
    double c = std::fabs(value) >= 4503599627370496.0 ? value : std::round(value * 100.0) / 100.0;
    // Anything under half a hundredth is made an exact zero, so -0.003 prints "0" and not "-0".
    if (std::fabs(c) < 0.005) c = 0.0;
    std::string text = format_fixed(c, 2);
    // Trimming stops at the point because '.' is not '0', so "100.00" becomes "100." and then
    // "100", and the integer digits are kept.
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    if (text.empty() || text == "-0") return "0";
    return text;
}

std::string geometry_color_hex(RGB color) {
    // Eight bytes hold '#', six hex digits and the terminating zero.
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", color.r, color.g, color.b);
    return buffer;
}

// Tokens are joined by single spaces, so a move, a line and a close give "M 0 0 L 10 0 Z", and a
// cubic writes its two controls and then its end point, as in "C 0 0 1.5 2 3 4". Every subpath
// start after the first therefore appears as " M ", which split_at_subpaths searches for. An empty
// path gives an empty string, and the document writer skips it.
std::string geometry_write_path_data(const FabPath& path) {
    std::vector<std::string> tokens;
    tokens.reserve(path.size());
    auto point = [](std::string& t, Point p) {
        t += ' ';
        t += geometry_format_number(p.x);
        t += ' ';
        t += geometry_format_number(p.y);
    };
    for (const auto& element : path) {
        std::string token;
        if (auto* m = std::get_if<Move>(&element)) {
            token = "M";
            point(token, m->p);
        } else if (auto* l = std::get_if<Line>(&element)) {
            token = "L";
            point(token, l->p);
        } else if (auto* q = std::get_if<Quad>(&element)) {
            token = "Q";
            point(token, q->c);
            point(token, q->p);
        } else if (auto* c = std::get_if<Cubic>(&element)) {
            token = "C";
            point(token, c->c1);
            point(token, c->c2);
            point(token, c->p);
        } else {
            token = "Z";
        }
        tokens.push_back(std::move(token));
    }
    std::string out;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (i) out += ' ';
        out += tokens[i];
    }
    return out;
}

namespace {

// Path data longer than this is split over several elements when the shape is only stroked
// (a laser's outer cut around a whole traced photo): XML readers refuse an attribute of ten
// million bytes, and editors crawl long before. A filled shape stays whole, since its holes
// must lie in the element of their outer contour.
constexpr std::size_t kLongestStrokedPathData = 1000000;

// The data cut before subpaths ("M"), each piece holding whole subpaths and, unless a single
// subpath is longer, at most `longest` bytes.
std::vector<std::string_view> split_at_subpaths(std::string_view data, std::size_t longest) {
    // `start` is where the current piece begins and `last_cut` is the latest subpath start seen. A
    // piece is closed at `last_cut` only when the next start lies more than `longest` past
    // `start`. With longest 10 and "M 0 0 L 5 5 M 1 1 L 2 2 M 3 3", the pieces are "M 0 0 L 5 5",
    // "M 1 1 L 2 2" and "M 3 3". The first subpath is 11 bytes and stays whole.
    std::vector<std::string_view> pieces;
    std::size_t start = 0, last_cut = 0;
    // The search begins at 1 so that the leading "M" of the data is never taken as a cut.
    for (std::size_t at = data.find(" M ", 1); at != std::string_view::npos; at = data.find(" M ", at + 1)) {
        if (at - start > longest && last_cut > start) {
            pieces.push_back(data.substr(start, last_cut - start));
            // The new piece starts one byte past the cut, which skips the separating space, so
            // each piece begins with "M".
            start = last_cut + 1;
        }
        last_cut = at;
    }
    // The same test runs once more for the tail after the last subpath start, so an oversized
    // final stretch is also cut.
    if (data.size() - start > longest && last_cut > start) {
        pieces.push_back(data.substr(start, last_cut - start));
        start = last_cut + 1;
    }
    pieces.push_back(data.substr(start));
    return pieces;
}

// Attributes are written only when they differ from the SVG defaults. Butt caps, miter joins, the
// nonzero rule and opacities of 0.999 or more are left implicit, and a dash offset is written only
// together with a dash array.
void write_shape(std::string& out, const FabShape& shape, std::string_view data, const std::optional<std::string>& id) {
    out += "    <path";
    // The id is escaped because it can hold any text, while `data` below goes in unescaped:
    // geometry_write_path_data produces only command letters, digits, minus signs, points and
    // spaces.
    if (id) out += " id=\"" + XmlText::escapeAttribute(*id) + "\"";
    if (!shape.fill) {
        out += " fill=\"none\"";
    } else {
        out += " fill=\"" + geometry_color_hex(shape.fill->color) + "\"";
        if (shape.fill->opacity < 0.999) out += " fill-opacity=\"" + geometry_format_number(shape.fill->opacity) + "\"";
        if (shape.fill->rule == FillRule::evenodd) out += " fill-rule=\"evenodd\"";
    }
    if (const auto& s = shape.stroke) {
        out += " stroke=\"" + geometry_color_hex(s->color) + "\" stroke-width=\"" + geometry_format_number(s->width) + "\"";
        if (s->opacity < 0.999) out += " stroke-opacity=\"" + geometry_format_number(s->opacity) + "\"";
        if (s->cap == LineCap::square) out += " stroke-linecap=\"square\"";
        if (s->cap == LineCap::round) out += " stroke-linecap=\"round\"";
        if (s->join == LineJoin::bevel) out += " stroke-linejoin=\"bevel\"";
        if (s->join == LineJoin::round) out += " stroke-linejoin=\"round\"";
        if (!s->dash_array.empty()) {
            out += " stroke-dasharray=\"";
            for (size_t i = 0; i < s->dash_array.size(); ++i) {
                if (i) out += ',';
                out += geometry_format_number(s->dash_array[i]);
            }
            out += "\"";
            if (std::fabs(s->dash_offset) > 0.001) out += " stroke-dashoffset=\"" + geometry_format_number(s->dash_offset) + "\"";
        }
        // Paint order matters only when there is both a fill and a stroke, so it is written only
        // in that case.
        if (shape.fill && shape.paint_order == PaintOrder::stroke_then_fill) out += " paint-order=\"stroke\"";
    }
    out += " d=\"";
    out += data;
    out += "\" />\n";
}

void write_shape(std::string& out, const FabShape& shape, const std::string& data) {
    // Filled shapes and stroked data of at most 1,000,000 bytes become a single element that keeps
    // the shape's own id.
    if (shape.fill || data.size() <= kLongestStrokedPathData) {
        write_shape(out, shape, data, shape.element_id);
        return;
    }
    // the pieces after the first are numbered after it: lightburn-outer-cut, lightburn-outer-cut-2, ...
    const auto pieces = split_at_subpaths(data, kLongestStrokedPathData);
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        std::optional<std::string> id = shape.element_id;
        // The first piece keeps the id and later pieces get a numbered suffix, so id "cut" gives
        // "cut", "cut-2", "cut-3". Shapes without an id give pieces without ids.
        if (id && i > 0) *id += "-" + std::to_string(i + 1);
        write_shape(out, shape, pieces[i], id);
    }
}

}  // namespace

std::string geometry_write_svg_document(const ShapeList& shapes, std::optional<double> physical_width,
                                        std::optional<std::string> units,
                                        const std::vector<std::string>& extra_elements, double width,
                                        double height) {
    std::string out;
    out.reserve(4096);
    // NaN and sizes under 1 are raised to 1, so the viewBox always has positive dimensions.
    const double vw = std::isnan(width) ? 1.0 : std::max(width, 1.0);
    const double vh = std::isnan(height) ? 1.0 : std::max(height, 1.0);
    std::string w = geometry_format_number(vw), h = geometry_format_number(vh);
    // A positive, finite physical width with a unit that is not blank gives physical width and
    // height. The height keeps the viewBox aspect: a 200 by 100 viewBox with 50 and "mm" gives
    // width "50mm" and height "25mm". Otherwise width and height are the bare viewBox numbers.
    if (physical_width && *physical_width > 0 && std::isfinite(*physical_width) && units) {
        const std::string_view unit = strings::trimAsciiSpace(*units);
        if (!unit.empty()) {
            w = geometry_format_number(*physical_width) + std::string(unit);
            h = geometry_format_number(*physical_width * vh / vw) + std::string(unit);
        }
    }
    // The viewBox always prints two decimals through format_fixed ("200.00"), while width and
    // height use the trimmed form ("200").
    out += "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h + "\" viewBox=\"0.00 0.00 " +
           format_fixed(vw, 2) + " " + format_fixed(vh, 2) + "\">\n";
    // Points into `shapes`, which is const for the whole loop. Groups follow runs of shapes, so a
    // layer id that comes back after another layer opens a second group with the same id.
    const std::string* open_group = nullptr;
    for (const auto& shape : shapes) {
        if (!open_group || *open_group != shape.layer_id) {
            if (open_group) out += "  </g>\n";
            out += "  <g id=\"" + XmlText::escapeAttribute(shape.layer_id) + "\">\n";
            open_group = &shape.layer_id;
        }
        // The group is opened before this check, so a layer whose paths are all empty still leaves
        // an empty group.
        const std::string data = geometry_write_path_data(shape.path);
        if (!data.empty()) write_shape(out, shape, data);
    }
    if (open_group) out += "  </g>\n";
    // Extra elements are trimmed and appended unescaped as raw markup after every group. Blank
    // entries are dropped.
    for (const auto& extra : extra_elements) {
        const std::string_view text = strings::trimAsciiSpace(extra);
        if (!text.empty()) {
            out += "  ";
            out += text;
            out += '\n';
        }
    }
    out += "</svg>";
    return out;
}

std::string geometry_write_svg_plain(const ShapeList& shapes, const std::vector<std::string>& extra_elements,
                                     double width, double height) {
    // Without a physical width or units, width and height equal the viewBox size.
    return geometry_write_svg_document(shapes, std::nullopt, std::nullopt, extra_elements, width, height);
}

}  // namespace qv::fabrication
