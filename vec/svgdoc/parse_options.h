#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "vec/svgdoc/document.h"

namespace qv::svgdoc {

// How a document is read; the defaults are the renderer's.
struct ParseOptions {
    double dpi = 96;
    std::string fontFamily = "Times New Roman";
    double fontSize = 12;
    std::vector<std::string> languages{"en"};
    double defaultWidth = 100;  // used when the document gives no size
    double defaultHeight = 100;
    // When set, the outer svg element fills a box of this size in pixels in place of its own
    // width and height, as it does on a page that sizes it to 100%: its view box is fitted into
    // the box by its own aspect-ratio rules, and without one its content keeps its user units.
    struct Viewport {
        double width = 0, height = 0;
    };
    std::optional<Viewport> viewport;
    ShapeRendering shapeRendering = ShapeRendering::geometricPrecision;  // when a shape sets none
    // Text elements become TextNodes instead of glyph outlines, for rewrites that keep live text.
    bool keepTextAsMarkup = false;
    // For renders: glyphs that cannot touch the document's box are not laid out. Readers of
    // the geometry itself (cutting, outlines) keep every glyph.
    bool skipGlyphsOffCanvas = false;
};

// what() is the description of why the text is not a usable SVG document.
class ParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads SVG text (not compressed) into the normalised tree. A document whose text runs past
// what one document may lay out (see text_layout.cpp) is refused with ParseError. External references (files,
// URLs) are never followed; images load only from data: URIs.
Document parseDocument(std::string_view svgText, const ParseOptions& options = {});

}  // namespace qv::svgdoc
