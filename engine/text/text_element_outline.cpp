#include <algorithm>
#include <optional>
#include <string>

#include "base/fonts/font_database.h"
#include "base/svg/svg_path_geometry.h"
#include "base/svg/xml_helpers.h"
#include "engine/text/glyph_paths.h"
#include "engine/text/text_element_outline_p.h"

namespace qv::TextOutliner {

namespace {

struct Pen {
    double x = 0;
    double y = 0;
};

// A run of segments shaped as one line: the text's first segment, or one with a position of its own,
// opens it.
struct TextChunk {
    std::size_t first = 0;
    std::size_t count = 0;
};

std::vector<TextChunk> splitIntoChunks(const std::vector<InlineSegment>& segments) {
    std::vector<TextChunk> chunks;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (chunks.empty() || segments[i].hasExplicitPosition) chunks.push_back({i, 0});
        ++chunks.back().count;
    }
    return chunks;
}

double firstNumber(const XMLElement& element, const char* name) {
    const std::vector<double> numbers = SVGPathGeometry::parseNumberList(element.attribute(name));
    return numbers.empty() ? 0 : numbers.front();
}

// The presentation the glyphs inherit from the group: the element's own paint, opacity, transform
// and clip, and black where nothing above says what to fill with.
void writeGroupAttributes(const XMLElement& text, bool hasAncestorFill, XMLElement& group) {
    if (const auto id = text.attribute("id"); id && !id->empty()) XMLHelpers::setAttribute(group, "id", *id);
    const SVGPathGeometry::StyleMap styleMap = SVGPathGeometry::parseStyleAttribute(text.attribute("style"));
    auto copy = [&](const char* name) {
        const auto value = SVGPathGeometry::attributeOrStyle(text, name, styleMap);
        if (value) XMLHelpers::setAttribute(group, name, *value);
        return value.has_value();
    };
    copy("transform");
    copy("clip-path");
    if (!copy("fill") && !hasAncestorFill) XMLHelpers::setAttribute(group, "fill", "#000000");
    for (const char* name : {"stroke", "stroke-width", "opacity", "fill-opacity", "stroke-opacity"}) copy(name);
}

// Paint a tspan sets differently from its text element goes onto its glyphs.
void writeSegmentPaint(const InheritedTextStyle& segment, const InheritedTextStyle& base, XMLElement& path) {
    struct Paint {
        const char* name;
        std::optional<std::string> InheritedTextStyle::*field;
    };
    static const Paint paints[] = {{"fill", &InheritedTextStyle::fill},
                                   {"stroke", &InheritedTextStyle::stroke},
                                   {"stroke-width", &InheritedTextStyle::strokeWidth},
                                   {"fill-opacity", &InheritedTextStyle::fillOpacity}};
    for (const Paint& paint : paints) {
        const auto& own = segment.*paint.field;
        if (own && base.*paint.field != own) XMLHelpers::setAttribute(path, paint.name, *own);
    }
}

double anchoredStartX(const std::string& anchor, double penX, double width) {
    if (anchor == "middle") return penX - width * 0.5;
    if (anchor == "end") return penX - width;
    return penX;
}

double baselineY(const std::string& baseline, double penY, double ascent, double descent) {
    if (baseline == "middle" || baseline == "central") return penY + (ascent - descent) * 0.5;
    if (baseline == "hanging" || baseline == "text-before-edge") return penY + ascent;
    if (baseline == "text-after-edge" || baseline == "ideographic") return penY - descent;
    return penY;
}

// Letter spacing of each glyph's segment, summed along the line: glyph k moves right by the
// spacing of the glyphs before it, and the line grows by the gaps between glyphs, not after the last.
struct LetterSpacing {
    std::vector<double> before;  // per glyph of the line
    double extraWidth = 0;
};

LetterSpacing spacingAlong(const fonts::ShapedLine& line, const std::vector<InlineSegment>& segments,
                            const TextChunk& chunk) {
    LetterSpacing spacing;
    double sum = 0;
    for (const fonts::GlyphRun& run : line.runs) {
        const double own = segments[chunk.first + run.segment].style.letterSpacing;
        for (std::size_t g = 0; g < run.glyphs.size(); ++g) {
            spacing.before.push_back(sum);
            sum += own;
        }
    }
    if (spacing.before.size() >= 2) sum -= segments[chunk.first + chunk.count - 1].style.letterSpacing;
    spacing.extraWidth = spacing.before.size() >= 2 ? sum : 0;
    return spacing;
}

// Shapes one chunk from the pen, writes its glyphs into the group and moves the pen past it.
// False when no font is installed at all.
bool outlineChunk(const TextChunk& chunk, const std::vector<InlineSegment>& segments,
                  const InheritedTextStyle& baseStyle, Pen& pen, XMLElement& group, std::size_t& paths) {
    const fonts::FontDatabase& database = fonts::FontDatabase::shared();
    std::vector<fonts::LineSegment> line;
    for (std::size_t i = chunk.first; i < chunk.first + chunk.count; ++i) {
        const InheritedTextStyle& style = segments[i].style;
        auto font = database.resolveFont(style.fontFamily, style.fontSize, style.fontWeight, style.isItalic);
        if (!font) return false;
        line.push_back({segments[i].text, std::move(*font)});
    }
    const fonts::ShapedLine shaped = database.shapeLine(line);
    const LetterSpacing spacing = spacingAlong(shaped, segments, chunk);
    const double width = shaped.advance + spacing.extraWidth;
    const InlineSegment& opening = segments[chunk.first];
    const double startX = anchoredStartX(opening.style.textAnchor, pen.x, width);
    const double baseline = baselineY(opening.style.dominantBaseline, pen.y, shaped.ascent, shaped.descent);

    // Segments without a position of their own shift their glyphs by their dx and dy, and the
    // segments after them with them, up to the chunk's end.
    Pen shift;
    std::optional<std::size_t> previous;
    std::size_t k = 0;
    for (const fonts::GlyphRun& run : shaped.runs) {
        const InlineSegment& segment = segments[chunk.first + run.segment];
        if (previous != run.segment && !segment.hasExplicitPosition) {
            shift.x += segment.dx;
            shift.y += segment.dy;
        }
        previous = run.segment;
        for (const fonts::ShapedGlyph& glyph : run.glyphs) {
            const double before = k < spacing.before.size() ? spacing.before[k] : 0;
            ++k;
            SVGPath outline;
            appendGlyphOutline(outline, glyph, shift.x + before + startX, shift.y + baseline);
            const std::string data = SVGPathGeometry::svgPathData(outline);
            if (data.empty()) continue;
            XMLElement path = group.appendElement("path");
            XMLHelpers::setAttribute(path, "d", data);
            writeSegmentPaint(segment.style, baseStyle, path);
            ++paths;
        }
    }
    pen.x = startX + width;
    return true;
}

}  // namespace

std::size_t outlineTextElement(const XMLElement& text, const InheritedTextStyle& baseStyle,
                               const std::vector<InlineSegment>& segments, bool hasAncestorFill, XMLElement& group) {
    writeGroupAttributes(text, hasAncestorFill, group);
    Pen pen{firstNumber(text, "x") + firstNumber(text, "dx"), firstNumber(text, "y") + firstNumber(text, "dy")};
    std::size_t paths = 0;
    for (const TextChunk& chunk : splitIntoChunks(segments)) {
        // A chunk's opening tspan places the pen, the text's first one included, as the renderer does.
        const InlineSegment& opening = segments[chunk.first];
        if (opening.hasExplicitPosition) {
            if (opening.explicitX) pen.x = *opening.explicitX;
            if (opening.explicitY) pen.y = *opening.explicitY;
            pen.x += opening.dx;
            pen.y += opening.dy;
        }
        if (!outlineChunk(chunk, segments, baseStyle, pen, group, paths)) break;
    }
    return paths;
}

}  // namespace qv::TextOutliner
