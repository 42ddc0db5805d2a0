#pragma once
// Turns the live <text> of an SVG document into glyph outlines drawn with the installed fonts, so
// the document looks the same where those fonts are missing. Each text element becomes, in place,
// a <g> holding one <path> per glyph, shaped and placed as the renderer draws the live text.
//
// Covered: one line per text chunk, the cascade of paint and font properties, tspans with
// absolute and relative positions (first values of their lists), anchors, the dominant baselines
// middle, central, hanging, text-before-edge, text-after-edge and ideographic, and letter spacing.
// Not read: rotate, textLength, lengthAdjust, word-spacing, text-decoration, baseline-shift,
// writing-mode, font-variant, font-stretch, xml:space and text on a path. Text in defs, clip paths,
// masks, patterns and gradients, below display="none" and in retype backup groups stays live.

#include <string>

#include "engine/text/text_outline_result.h"

namespace qv::TextOutliner {

// Outlines every live text element. A document without any comes back unchanged, byte for byte;
// otherwise the root element alone is written back. When some text yields no outline (lettering
// without outline glyphs) or visible live text remains and the fallback is allowed, the vectorizer
// library's normaliser draws the whole document instead, text as paths; the counts still say what
// the outliner did. Throws SVGRepairError for text that is not XML or has no root element, and
// the normaliser's FerroxVecError. Safe to call from several threads at once.
TextOutlineResult outlineAllText(const std::string& svg, bool allowFerroxFallback);

}  // namespace qv::TextOutliner
