/*
 * Turns a text element and its tspan, a and textPath descendants into path nodes that draw its
 * glyphs. buildText first walks the children, collapses white space, and gives each character its
 * style and any x, y, dx or dy that the innermost enclosing position list holds for its index. It
 * then lays the characters out in chunks, each starting at a character with its own x or y. When
 * text-anchor is middle or end, it measures a chunk once without output before placing it. Runs of
 * one style are shaped through the shared font database, and only glyph outlines that may reach
 * the canvas are kept. textCharacters_ and textGlyphs_ count across every text the builder lays
 * out, and pass their limits by throwing ParseError.
 */
#include <algorithm>
#include <cmath>
#include <deque>

#include "base/fonts/font_database.h"
#include "base/fonts/utf8_decoder.h"
#include "base/svg/number_scanner.h"
#include "vec/svgdoc/document_builder.h"

namespace qv::svgdoc {

namespace {

// Characters one document may lay out: each costs a hundred bytes before shaping and its
// glyph kilobytes after, so a text longer than any drawing shows is refused.
constexpr std::size_t kMaxTextCharacters = 500'000;
// Glyph outlines one document may keep once those off the canvas are dropped.
constexpr std::size_t kMaxTextGlyphs = 100'000;
// Characters shaped at once; longer runs are shaped in pieces so that the outlines of one
// run never have to be held all together.
constexpr std::size_t kMaxShapedRun = 4096;

// One character to lay out: its UTF-8 bytes (a plain space for any white space it was converted
// from), the style of the element holding it, and the positions that apply to its index, if any.
struct TextChar {
    std::string utf8;
    const ComputedStyle* style = nullptr;
    std::optional<double> x, y, dx, dy;
};

// Position lists of one text or tspan element and the index of its first character.
struct PositionFrame {
    std::vector<double> x, y, dx, dy;
    std::size_t start = 0;
};

// Maps font-family, font-weight and font-style to a request: bold and bolder give 700, lighter
// gives 300, and a number is clamped to 1..1000 (1200 becomes 1000). Any other weight leaves the
// request's default. Any font-style other than italic or oblique gives normal.
fonts::FontRequest fontRequest(const ComputedStyle& style) {
    fonts::FontRequest request;
    request.families = fonts::parseFamilyList(style.get("font-family", "serif"));
    const auto weight = trimSpaces(style.get("font-weight", "normal"));
    if (weight == "bold" || weight == "bolder") request.weight = 700;
    else if (weight == "lighter") request.weight = 300;
    else if (auto n = parseNumber(weight)) request.weight = static_cast<int>(std::clamp(*n, 1.0, 1000.0));
    const auto slant = style.get("font-style", "normal");
    request.style = slant == "italic" ? fonts::FontStyle::italic
                    : slant == "oblique" ? fonts::FontStyle::oblique
                                         : fonts::FontStyle::normal;
    request.size = style.fontSize;
    return request;
}

// Quadratic pieces become cubics here, from the outline's own current point: asking the path
// for it would walk every segment so far, and a long text would cost the square of its length.
void appendOutline(PathData& path, const fonts::ShapedGlyph& glyph, double originX, double originY) {
    const double ox = originX + glyph.x, oy = originY + glyph.y;
    auto at = [&](const fonts::OutlineCommand& c, int i) { return Point{ox + c.points[2 * i], oy + c.points[2 * i + 1]}; };
    Point start{}, current{};
    for (const auto& c : glyph.outline) {
        switch (c.kind) {
            case fonts::OutlineCommand::Kind::moveTo:
                start = current = at(c, 0);
                path.moveTo(current);
                break;
            case fonts::OutlineCommand::Kind::lineTo:
                current = at(c, 0);
                path.lineTo(current);
                break;
            case fonts::OutlineCommand::Kind::quadTo: {
                const Point q = at(c, 0), end = at(c, 1);
                // Each cubic control lies two thirds of the way from an end point toward the
                // quadratic control: from (0,0) via (3,3) to (6,0) this gives controls (2,2) and
                // (4,2).
                path.cubicTo({current.x + 2.0 / 3.0 * (q.x - current.x), current.y + 2.0 / 3.0 * (q.y - current.y)},
                             {end.x + 2.0 / 3.0 * (q.x - end.x), end.y + 2.0 / 3.0 * (q.y - end.y)}, end);
                current = end;
                break;
            }
            case fonts::OutlineCommand::Kind::cubicTo:
                // The third point is the cubic's end; the first two are its controls, passed
                // through unchanged.
                current = at(c, 2);
                path.cubicTo(at(c, 0), at(c, 1), current);
                break;
            case fonts::OutlineCommand::Kind::close:
                path.close();
                // Close returns the current point to the subpath's start, so a quadratic that
                // follows converts from there.
                current = start;
                break;
        }
    }
}

// How far the glyphs move down so that the chosen baseline sits on the text's y.
double baselineOffset(const ComputedStyle& style, const fonts::ShapedText& shaped) {
    const auto baseline = style.get("dominant-baseline", "auto");
    if (baseline == "central") return (shaped.ascent - shaped.descent) / 2;
    if (baseline == "middle") return shaped.xHeight / 2;
    if (baseline == "hanging") return shaped.ascent * 0.8;
    if (baseline == "text-before-edge" || baseline == "text-top") return shaped.ascent;
    if (baseline == "text-after-edge" || baseline == "text-bottom" || baseline == "ideographic") return -shaped.descent;
    // auto and every unlisted value leave the alphabetic baseline on the text's y.
    return 0;
}

// The box of a glyph's outline at its place (control points bound the curves); nullopt when
// it has no outline.
std::optional<Rect> glyphBox(const fonts::ShapedGlyph& glyph, double originX, double originY) {
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const auto& c : glyph.outline) {
        // Counts the coordinate pairs each command carries (three for a cubic, two for a
        // quadratic, none for close, one otherwise), so only those pairs of points are read.
        const int points = c.kind == fonts::OutlineCommand::Kind::cubicTo  ? 3
                           : c.kind == fonts::OutlineCommand::Kind::quadTo ? 2
                           : c.kind == fonts::OutlineCommand::Kind::close  ? 0
                                                                           : 1;
        for (int i = 0; i < points; ++i) {
            minX = std::min(minX, c.points[2 * i]);
            maxX = std::max(maxX, c.points[2 * i]);
            minY = std::min(minY, c.points[2 * i + 1]);
            maxY = std::max(maxY, c.points[2 * i + 1]);
        }
    }
    // No pair was read, so the infinities still stand and min exceeds max.
    if (minX > maxX) return std::nullopt;
    // The outline points are relative to the glyph, so the box is moved by the origin plus the
    // glyph's own offset.
    const double ox = originX + glyph.x, oy = originY + glyph.y;
    return Rect{ox + minX, oy + minY, maxX - minX, maxY - minY};
}

// How far a stroke can reach beyond the outline it follows, miters included.
double strokeReach(const ComputedStyle& style, const LengthContext& lengths) {
    const auto paint = style.get("stroke");
    if (!paint || trimSpaces(*paint) == "none") return 0;
    // A missing or unparsable stroke-width counts as 1, and a negative width counts by its size.
    const double width = std::abs(lengths.resolve(style.get("stroke-width"), Axis::diagonal, 1));
    const double miterLimit = parseNumber(trimSpaces(style.get("stroke-miterlimit", "4"))).value_or(4);
    // The miter limit only ever widens the reach: width 2 with the default limit of 4 reaches 1 ×
    // 4 = 4 units, and a limit below 1 counts as 1.
    return width / 2 * std::max(1.0, miterLimit);
}

// Searches frames from the innermost outward, and a frame answers only if its list is long enough
// for the index counted from its start. With x="10 20 30" on the text and x="50" on a tspan
// starting at index 1, index 1 gets 50, and index 2 falls through to the text's 30.
std::optional<double> valueAt(const std::vector<PositionFrame>& frames, std::size_t index,
                              std::vector<double> PositionFrame::*list) {
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        const auto& values = (*it).*list;
        if (index >= it->start && index - it->start < values.size()) return values[index - it->start];
    }
    return std::nullopt;
}

}  // namespace

// Maps the four corners of a box to canvas coordinates and tests the box around them for any
// overlap with canvas_, with touching edges counting as overlap. Without a toCanvas_ mapping,
// every box counts as shown.
bool DocumentBuilder::mayShowOnCanvas(const Rect& box) const {
    if (!toCanvas_) return true;
    const Point corners[] = {{box.x, box.y}, {box.x + box.width, box.y}, {box.x, box.y + box.height},
                             {box.x + box.width, box.y + box.height}};
    double minX = INFINITY, minY = INFINITY, maxX = -INFINITY, maxY = -INFINITY;
    for (const Point corner : corners) {
        const Point p = toCanvas_->apply(corner);
        // A box that no longer maps to numbers is kept; the renderer decides what it shows.
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return true;
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return maxX >= canvas_.x && minX <= canvas_.x + canvas_.width && maxY >= canvas_.y &&
           minY <= canvas_.y + canvas_.height;
}

void DocumentBuilder::buildText(const SourceElement& element, const ComputedStyle& style, std::vector<Node>& out,
                                Mode mode) {
    // Characters point at these styles; a deque keeps each one in place as more are pushed, where
    // a growing vector could move them.
    std::deque<ComputedStyle> styles;  // stable addresses for the characters
    std::vector<TextChar> chars;
    std::vector<PositionFrame> frames;
    // Shared across the whole walk, so collapsing continues over tspan boundaries: a space ending
    // one tspan drops a leading space in the next.
    bool lastWasSpace = false;

    // The new frame starts at the index the element's first character will take, and its lengths
    // resolve against the font size in lengths_ at that moment.
    auto readFrame = [&](const SourceElement& e) {
        PositionFrame frame;
        frame.start = chars.size();
        auto read = [&](std::string_view name, Axis axis, std::vector<double>& into) {
            const auto* text = e.attribute(name);
            if (!text) return;
            // One unparsable item makes the whole list empty, so that attribute then positions
            // nothing.
            if (auto list = parseLengthList(*text)) {
                for (const auto& length : *list) into.push_back(lengths_.resolve(length, axis));
            }
        };
        read("x", Axis::x, frame.x);
        read("y", Axis::y, frame.y);
        read("dx", Axis::x, frame.dx);
        read("dy", Axis::y, frame.dy);
        return frame;
    };

    auto collect = [&](auto&& self, const SourceElement& e, const ComputedStyle& eStyle) -> void {
        for (const auto& child : e.children) {
            if (!child.element) {
                for (const auto& ch : fonts::decodeUtf8(child.text)) {
                    char32_t c = ch.codepoint;
                    // With preserved space, line breaks and tabs each become one space and all are
                    // kept. Otherwise line breaks are dropped, tabs become spaces, and a space is
                    // dropped at the start or after another space, so "a \n  b" becomes "a b".
                    if (e.preserveSpace) {
                        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
                    } else {
                        if (c == '\n' || c == '\r') continue;
                        if (c == '\t') c = ' ';
                        if (c == ' ' && (chars.empty() || lastWasSpace)) continue;
                    }
                    TextChar tc;
                    tc.utf8 = c == ' ' ? std::string(" ") : std::string(child.text.substr(ch.offset, ch.length));
                    tc.style = &eStyle;
                    const std::size_t index = chars.size();
                    tc.x = valueAt(frames, index, &PositionFrame::x);
                    tc.y = valueAt(frames, index, &PositionFrame::y);
                    tc.dx = valueAt(frames, index, &PositionFrame::dx);
                    tc.dy = valueAt(frames, index, &PositionFrame::dy);
                    lastWasSpace = c == ' ';
                    // Counted before the push, across every text of the document; passing the
                    // limit abandons the whole build.
                    if (++textCharacters_ > kMaxTextCharacters) {
                        throw ParseError("the document's text is too long to lay out (more than " +
                                         std::to_string(kMaxTextCharacters) + " characters)");
                    }
                    chars.push_back(std::move(tc));
                }
                continue;
            }
            const SourceElement& sub = *child.element;
            // Only these children contribute characters; text inside any other child element is
            // skipped. A textPath's characters are laid out here like a tspan's.
            if (sub.name != "tspan" && sub.name != "a" && sub.name != "textPath") continue;
            if (!passesConditions(sub)) continue;
            styles.push_back(styles_.compute(sub, eStyle, options_.dpi));
            const ComputedStyle& subStyle = styles.back();
            if (subStyle.keyword("display") == "none") continue;
            // em and ex in the child's position lists resolve against the child's own font size,
            // so that size stands in lengths_ while the child is read and walked.
            const double savedFontSize = lengths_.fontSize;
            lengths_.fontSize = subStyle.fontSize;
            // Pushed before the walk so the child's characters see its lists, and popped after so
            // later siblings do not.
            frames.push_back(readFrame(sub));
            self(self, sub, subStyle);
            frames.pop_back();
            lengths_.fontSize = savedFontSize;
        }
    };
    frames.push_back(readFrame(element));
    collect(collect, element, style);
    // Trailing spaces are trimmed only by the text element's own space setting; the walk above
    // follows each tspan's setting.
    if (!element.preserveSpace) {
        while (!chars.empty() && chars.back().utf8 == " ") chars.pop_back();
    }
    if (chars.empty()) return;

    const fonts::FontDatabase& fontDatabase = fonts::FontDatabase::shared();
    struct Span {
        const ComputedStyle* style;
        PathData path;
    };
    std::vector<Span> spans;
    double penX = 0, penY = 0;
    // Lays out one text chunk, from an absolutely positioned character to the next, moved by
    // `shift`; without `emit` it only advances the pen, to measure the chunk for its anchor.
    auto layChunk = [&](std::size_t first, double shift, bool emit) {
        // A chunk always takes its first character, even if that character has its own x or y, and
        // ends before the next character that has one.
        std::size_t j = first;
        while (j < chars.size() && (j == first || (!chars[j].x && !chars[j].y))) {
            // One span: characters of one style without their own offsets.
            if (chars[j].dx) penX += *chars[j].dx;
            if (chars[j].dy) penY += *chars[j].dy;
            const ComputedStyle* spanStyle = chars[j].style;
            const double letterSpacing = lengths_.resolve(spanStyle->get("letter-spacing"), Axis::x, 0);
            std::string text = chars[j].utf8;
            std::size_t k = j + 1;
            // Characters merge into one shaped run only while letter-spacing is zero, the style
            // pointer is the same, no character has its own offsets, and the run stays under
            // kMaxShapedRun. Equal styles from two different tspans therefore stay separate spans.
            while (letterSpacing == 0 && k < chars.size() && k - j < kMaxShapedRun && chars[k].style == spanStyle &&
                   !chars[k].x && !chars[k].y && !chars[k].dx && !chars[k].dy) {
                text += chars[k].utf8;
                ++k;
            }
            Span span{spanStyle, {}};
            // A zero or negative font size shapes nothing and leaves the pen where it is, though
            // an empty span is still recorded when emitting.
            if (spanStyle->fontSize > 0) {
                // Shaping uses only the first configured language.
                const auto shaped = fontDatabase.shape(text, fontRequest(*spanStyle), options_.languages.front());
                if (emit) {
                    const double baselineY = penY + baselineOffset(*spanStyle, shaped);
                    const double reach = strokeReach(*spanStyle, lengths_);
                    // A paint server may be sized by the span's bounds, which must then keep every glyph.
                    const bool cullable = spanStyle->get("fill", "").find("url(") == std::string_view::npos &&
                                          spanStyle->get("stroke", "").find("url(") == std::string_view::npos;
                    for (const auto& glyph : shaped.glyphs) {
                        // The box is widened by the stroke reach on every side before the canvas
                        // test, so a glyph whose stroke alone reaches the canvas is kept.
                        const auto box = glyphBox(glyph, penX + shift, baselineY);
                        if (!box || (cullable && !mayShowOnCanvas({box->x - reach, box->y - reach, box->width + 2 * reach,
                                                                   box->height + 2 * reach}))) {
                            continue;
                        }
                        // Only glyphs that survive culling count toward the limit.
                        if (++textGlyphs_ > kMaxTextGlyphs) {
                            throw ParseError("the document's text is too long to lay out (more than " +
                                             std::to_string(kMaxTextGlyphs) + " glyphs)");
                        }
                        appendOutline(span.path, glyph, penX + shift, baselineY);
                    }
                }
                // With letter-spacing 2, each character is its own run, so the pen moves by its
                // advance plus 2. Without spacing, the term adds nothing.
                penX += shaped.advance + letterSpacing * static_cast<double>(k - j);
            }
            if (emit) spans.push_back(std::move(span));
            j = k;
        }
        return j;
    };
    // Where a character has no x or y of its own, the chunk continues from the pen position the
    // previous chunk left.
    std::size_t i = 0;
    while (i < chars.size()) {
        if (chars[i].x) penX = *chars[i].x;
        if (chars[i].y) penY = *chars[i].y;
        const auto anchor = chars[i].style->get("text-anchor", "start");
        double shift = 0;
        // The anchor comes from the first character of the chunk. A chunk measured 60 units wide
        // shifts by -30 for middle and -60 for end. Both pen coordinates are restored because the
        // measuring pass has already applied dx and dy.
        if (anchor == "middle" || anchor == "end") {
            const double startX = penX, startY = penY;
            layChunk(i, 0, false);
            shift = anchor == "middle" ? -(penX - startX) / 2 : -(penX - startX);
            penX = startX;
            penY = startY;
        }
        i = layChunk(i, shift, true);
    }

    // Spans whose glyphs were all culled or had no outline leave an empty path and produce no
    // node.
    for (auto& span : spans) {
        if (span.path.empty()) continue;
        const auto visibility = span.style->keyword("visibility", "visible");
        if (visibility == "hidden" || visibility == "collapse") continue;
        PathNode node;
        node.rendering = span.style->keyword("text-rendering") == "optimizespeed" ? ShapeRendering::crispEdges
                                                                              : ShapeRendering::geometricPrecision;
        // For a clip, every span becomes a plain fill with the clip-rule, whatever fill or stroke
        // its style gives.
        if (mode == Mode::clip) {
            node.fill = Fill{};
            node.fill->rule = span.style->keyword("clip-rule") == "evenodd" ? FillRule::evenOdd : FillRule::nonZero;
        } else {
            node.fill = fillFor(*span.style, span.path, mode);
            node.stroke = strokeFor(*span.style, span.path);
            // Outside clipping, a span that has neither fill nor stroke is dropped.
            if (!node.fill && !node.stroke) continue;
        }
        node.data = std::move(span.path);
        out.push_back(Node{std::move(node)});
    }
}

}  // namespace qv::svgdoc
