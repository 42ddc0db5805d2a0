/*
 * Writes shapes as a Level 2 EPS. Any drawing whose numbers would exceed the single-precision
 * range of PostScript is refused before output starts. A header follows, giving the bounding box
 * in points and a 0.75 scale. Each shape then writes its fill and/or stroke in its paint order,
 * each re-emitting the path with y flipped against the page height and quadratics raised to
 * cubics. Colours go out as RGB or are converted to CMYK.
 */
#include "vec/fabrication/eps_export.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "vec/fabrication/fabrication_document.h"
#include "vec/fabrication/shape_writer.h"

namespace qv::fabrication {
namespace {

// PostScript points per CSS pixel: 72 per inch against 96.
constexpr double kPointsPerUnit = 0.75;
// Thinner lines vanish on most output devices.
constexpr double kMinLineWidth = 0.1;
// The output usually holds a few thousand path lines.
constexpr std::size_t kInitialCapacity = 4096;
// PostScript reals are single precision: an interpreter stops with a limit error on a number
// beyond about 3.4e38, so every number written stays within this.
constexpr double kLargestPostScriptNumber = 1e38;

// Flips y to point upward (y' = height − y) and writes three decimals per number, each followed by
// a space so the operator can follow directly.
void append_coordinates(std::string& out, std::initializer_list<Point> points, double height) {
    for (const Point& p : points) {
        out += format_fixed(p.x, 3);
        out += ' ';
        out += format_fixed(height - p.y, 3);
        out += ' ';
    }
}

Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// The returned values are the PostScript setlinecap codes; a value outside the enum falls back to
// 0.
int cap_code(LineCap cap) {
    switch (cap) {
        case LineCap::butt: return 0;
        case LineCap::round: return 1;
        case LineCap::square: return 2;
    }
    return 0;
}

int join_code(LineJoin join) {
    switch (join) {
        case LineJoin::miter: return 0;
        case LineJoin::round: return 1;
        case LineJoin::bevel: return 2;
    }
    return 0;
}

void write_fill(std::string& out, const FabPath& path, const FabFill& fill, double height, bool cmyk) {
    eps_write_path(out, path, height);
    eps_write_color(out, fill.color, cmyk);
    out += fill.rule == FillRule::evenodd ? "eofill\n" : "fill\n";
}

void write_header(std::string& out, double width, double height) {
    // Rounds each side up to whole points, at least 1. For example, 10.1 units gives 7.575 points,
    // which is written as 8.
    const auto box_side = [](double units) { return std::max(1.0, std::ceil(units * kPointsPerUnit)); };
    out += "%!PS-Adobe-3.0 EPSF-3.0\n";
    out += "%%BoundingBox: 0 0 " + format_fixed(box_side(width), 0) + " " + format_fixed(box_side(height), 0) + "\n";
    out += "%%HiResBoundingBox: 0.00 0.00 " + format_fixed(width * kPointsPerUnit, 2) + " " +
           format_fixed(height * kPointsPerUnit, 2) + "\n";
    out += "%%Creator: Quorvel Studio\n";
    out += "%%LanguageLevel: 2\n";
    out += "%%EndComments\n";
    // Paired with the grestore written at the end of the document.
    out += "gsave\n";
    const std::string points = format_fixed(kPointsPerUnit, 2);
    out += points + " " + points + " scale\n";
}

// The number of largest magnitude among those the file would hold (the page size, every
// coordinate as written, every line width); infinity when any is not a number.
double largest_written_number(const ShapeList& shapes, double width, double height) {
    double largest = std::max(std::fabs(width), std::fabs(height));
    // A non-finite value makes the result INFINITY, and max keeps it infinite for the rest of the
    // scan.
    const auto take = [&](double value) { largest = std::isfinite(value) ? std::max(largest, std::fabs(value)) : INFINITY; };
    for (const auto& shape : shapes) {
        const auto point = [&](Point p) {
            take(p.x);
            take(height - p.y);
        };
        for (const auto& element : shape.path) {
            // a quadratic's cubic controls lie between its points, so its own points bound them
            if (const auto* q = std::get_if<Quad>(&element)) point(q->c);
            if (const auto* c = std::get_if<Cubic>(&element)) point(c->c1), point(c->c2);
            // The element's end point, where it has one, with y flipped just as append_coordinates
            // writes it.
            if (const auto end = element_end(element)) point(*end);
        }
        if (shape.stroke) take(shape.stroke->width);
    }
    return largest;
}

void refuse_numbers_beyond_postscript(const ShapeList& shapes, double width, double height) {
    const double largest = largest_written_number(shapes, width, height);
    // INFINITY fails this test, so a NaN or infinite number also throws.
    if (largest <= kLargestPostScriptNumber) return;
    char value[32];
    std::snprintf(value, sizeof value, "%.3g", largest);
    throw FabricationError("EPS export failed: the drawing reaches " + std::string(value) +
                           ", beyond the range of PostScript numbers (1e38); scale the document down first");
}

}  // namespace

void eps_write_path(std::string& out, const FabPath& path, double height) {
    out += "newpath\n";
    // Tracks the last end point, because converting a quadratic needs the point it starts from.
    Point current;
    for (const auto& element : path) {
        if (const auto* m = std::get_if<Move>(&element)) {
            append_coordinates(out, {m->p}, height);
            out += "moveto\n";
            current = m->p;
        } else if (const auto* l = std::get_if<Line>(&element)) {
            append_coordinates(out, {l->p}, height);
            out += "lineto\n";
            current = l->p;
        } else if (const auto* q = std::get_if<Quad>(&element)) {
            // The cubic controls sit two-thirds of the way from each end toward the quadratic
            // control. Example: start (0,0), control (3,3), end (6,0) gives controls (2,2) and
            // (4,2).
            append_coordinates(out, {lerp(current, q->c, 2.0 / 3.0), lerp(q->p, q->c, 2.0 / 3.0), q->p}, height);
            out += "curveto\n";
            current = q->p;
        } else if (const auto* c = std::get_if<Cubic>(&element)) {
            append_coordinates(out, {c->c1, c->c2, c->p}, height);
            out += "curveto\n";
            current = c->p;
        } else {
            out += "closepath\n";
        }
    }
}

void eps_write_stroke(std::string& out, const FabPath& path, const FabStroke& stroke, double height, bool cmyk) {
    eps_write_path(out, path, height);
    // Widths below kMinLineWidth document units are raised to it.
    out += format_fixed(std::max(stroke.width, kMinLineWidth), 3) + " setlinewidth\n";
    out += std::to_string(cap_code(stroke.cap)) + " setlinecap " + std::to_string(join_code(stroke.join)) +
           " setlinejoin\n";
    eps_write_color(out, stroke.color, cmyk);
    out += "stroke\n";
}

void eps_write_color(std::string& out, RGB color, bool cmyk) {
    const double r = color.r / 255.0, g = color.g / 255.0, b = color.b / 255.0;
    if (!cmyk) {
        out += format_fixed(r, 4) + " " + format_fixed(g, 4) + " " + format_fixed(b, 4) + " setrgbcolor\n";
        return;
    }
    // k is 1 minus the brightest channel, and each ink is (1 − channel − k) / (1 − k). Pure red
    // (255,0,0) gives k = 0, c = 0, m = 1, y = 1.
    double c = 0, m = 0, y = 0, k = 1 - std::max({r, g, b});
    // For black and near-black, the ink channels stay 0 and only k is written.
    if (k >= 0.999999) {
        k = 1;
    } else {
        // The floor keeps the division finite even if k sits just under the black cutoff.
        const double d = std::max(1 - k, 0.000001);
        c = std::clamp((1 - r - k) / d, 0.0, 1.0);
        m = std::clamp((1 - g - k) / d, 0.0, 1.0);
        y = std::clamp((1 - b - k) / d, 0.0, 1.0);
        k = std::max(k, 0.0);
    }
    out += format_fixed(c, 4) + " " + format_fixed(m, 4) + " " + format_fixed(y, 4) + " " + format_fixed(k, 4) +
           " setcmykcolor\n";
}

std::string eps_write_document(const ShapeList& shapes, double width, double height, bool cmyk) {
    // Checked before any output is built, so a refused drawing produces no partial file.
    refuse_numbers_beyond_postscript(shapes, width, height);
    std::string out;
    out.reserve(kInitialCapacity);
    write_header(out, width, height);
    for (const auto& shape : shapes) {
        // Empty paths are skipped so no bare newpath is painted.
        if (shape.path.empty()) continue;
        const auto fill = [&] { if (shape.fill) write_fill(out, shape.path, *shape.fill, height, cmyk); };
        const auto stroke = [&] { if (shape.stroke) eps_write_stroke(out, shape.path, *shape.stroke, height, cmyk); };
        if (shape.paint_order == PaintOrder::stroke_then_fill) {
            stroke();
            fill();
        } else {
            fill();
            stroke();
        }
    }
    // Restores the state saved in the header, then ends the page and the file.
    out += "grestore\nshowpage\n%%EOF\n";
    return out;
}

std::string export_eps(std::string_view svg_text, const EPSExportOptions& options) {
    // The tree keeps its text elements, unlike the editability reading.
    const ReadDocument document = read_tree_or_fail(svg_text, true);
    const CanvasSize canvas = canvas_size(document.tree);
    return eps_write_document(svg_collect_tree_shapes(document), canvas.width, canvas.height, options.cmyk);
}

}  // namespace qv::fabrication
