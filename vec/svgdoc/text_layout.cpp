#include <algorithm>
#include <deque>

#include "core/fonts/font_database.h"
#include "core/fonts/utf8_decoder.h"
#include "core/svg/number_scanner.h"
#include "vec/svgdoc/document_builder.h"

namespace qv::svgdoc {

namespace {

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

void appendOutline(PathData& path, const fonts::ShapedGlyph& glyph, double originX, double originY) {
    const double ox = originX + glyph.x, oy = originY + glyph.y;
    auto at = [&](const fonts::OutlineCommand& c, int i) { return Point{ox + c.points[2 * i], oy + c.points[2 * i + 1]}; };
    for (const auto& c : glyph.outline) {
        switch (c.kind) {
            case fonts::OutlineCommand::Kind::moveTo: path.moveTo(at(c, 0)); break;
            case fonts::OutlineCommand::Kind::lineTo: path.lineTo(at(c, 0)); break;
            case fonts::OutlineCommand::Kind::quadTo: path.quadTo(at(c, 0), at(c, 1)); break;
            case fonts::OutlineCommand::Kind::cubicTo: path.cubicTo(at(c, 0), at(c, 1), at(c, 2)); break;
            case fonts::OutlineCommand::Kind::close: path.close(); break;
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
    return 0;
}

std::optional<double> valueAt(const std::vector<PositionFrame>& frames, std::size_t index,
                              std::vector<double> PositionFrame::*list) {
    for (auto it = frames.rbegin(); it != frames.rend(); ++it) {
        const auto& values = (*it).*list;
        if (index >= it->start && index - it->start < values.size()) return values[index - it->start];
    }
    return std::nullopt;
}

}  // namespace

void DocumentBuilder::buildText(const SourceElement& element, const ComputedStyle& style, std::vector<Node>& out,
                                Mode mode) {
    std::deque<ComputedStyle> styles;  // stable addresses for the characters
    std::vector<TextChar> chars;
    std::vector<PositionFrame> frames;
    bool lastWasSpace = false;

    auto readFrame = [&](const SourceElement& e) {
        PositionFrame frame;
        frame.start = chars.size();
        auto read = [&](std::string_view name, Axis axis, std::vector<double>& into) {
            const auto* text = e.attribute(name);
            if (!text) return;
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
                    chars.push_back(std::move(tc));
                }
                continue;
            }
            const SourceElement& sub = *child.element;
            if (sub.name != "tspan" && sub.name != "a" && sub.name != "textPath") continue;
            if (!passesConditions(sub)) continue;
            styles.push_back(styles_.compute(sub, eStyle, options_.dpi));
            const ComputedStyle& subStyle = styles.back();
            if (subStyle.get("display") == "none") continue;
            const double savedFontSize = lengths_.fontSize;
            lengths_.fontSize = subStyle.fontSize;
            frames.push_back(readFrame(sub));
            self(self, sub, subStyle);
            frames.pop_back();
            lengths_.fontSize = savedFontSize;
        }
    };
    frames.push_back(readFrame(element));
    collect(collect, element, style);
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
    std::size_t i = 0;
    while (i < chars.size()) {
        // One text chunk: from an absolutely positioned character to the next.
        if (chars[i].x) penX = *chars[i].x;
        if (chars[i].y) penY = *chars[i].y;
        const double chunkStart = penX;
        const std::size_t firstSpan = spans.size();
        const ComputedStyle& anchorStyle = *chars[i].style;
        std::size_t j = i;
        while (j < chars.size() && (j == i || (!chars[j].x && !chars[j].y))) {
            // One span: characters of one style without their own offsets.
            if (chars[j].dx) penX += *chars[j].dx;
            if (chars[j].dy) penY += *chars[j].dy;
            const ComputedStyle* spanStyle = chars[j].style;
            const double letterSpacing = lengths_.resolve(spanStyle->get("letter-spacing"), Axis::x, 0);
            std::string text = chars[j].utf8;
            std::size_t k = j + 1;
            while (letterSpacing == 0 && k < chars.size() && chars[k].style == spanStyle && !chars[k].x &&
                   !chars[k].y && !chars[k].dx && !chars[k].dy) {
                text += chars[k].utf8;
                ++k;
            }
            Span span{spanStyle, {}};
            if (spanStyle->fontSize > 0) {
                const auto shaped = fontDatabase.shape(text, fontRequest(*spanStyle), options_.languages.front());
                const double baselineY = penY + baselineOffset(*spanStyle, shaped);
                for (const auto& glyph : shaped.glyphs) appendOutline(span.path, glyph, penX, baselineY);
                penX += shaped.advance + letterSpacing * static_cast<double>(k - j);
            }
            spans.push_back(std::move(span));
            j = k;
        }
        const auto anchor = anchorStyle.get("text-anchor", "start");
        const double shift = anchor == "middle" ? -(penX - chunkStart) / 2 : anchor == "end" ? -(penX - chunkStart) : 0;
        if (shift != 0) {
            for (std::size_t s = firstSpan; s < spans.size(); ++s) {
                spans[s].path = spans[s].path.transformed(Transform::translate(shift, 0));
            }
        }
        i = j;
    }

    for (auto& span : spans) {
        if (span.path.empty()) continue;
        const auto visibility = span.style->get("visibility", "visible");
        if (visibility == "hidden" || visibility == "collapse") continue;
        PathNode node;
        node.rendering = span.style->get("text-rendering") == "optimizeSpeed" ? ShapeRendering::crispEdges
                                                                              : ShapeRendering::geometricPrecision;
        if (mode == Mode::clip) {
            node.fill = Fill{};
            node.fill->rule = span.style->get("clip-rule") == "evenodd" ? FillRule::evenOdd : FillRule::nonZero;
        } else {
            node.fill = fillFor(*span.style, span.path, mode);
            node.stroke = strokeFor(*span.style, span.path);
            if (!node.fill && !node.stroke) continue;
        }
        node.data = std::move(span.path);
        out.push_back(Node{std::move(node)});
    }
}

}  // namespace qv::svgdoc
