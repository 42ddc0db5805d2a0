#pragma once
// Glyph outlines of the font layer as paths of the SVG toolkit.

#include "base/fonts/font_database.h"
#include "base/svg/svg_path.h"

namespace qv::TextOutliner {

// Appends the glyph's outline, its pen position placed at (originX, originY) in a y-down space.
void appendGlyphOutline(SVGPath& path, const fonts::ShapedGlyph& glyph, double originX, double originY);

}  // namespace qv::TextOutliner
