/*
 * Turns a shaped glyph's outline commands into SVG path calls, shifting every point by the glyph's
 * own position plus the caller's origin.
 */
#include "engine/text/glyph_paths.h"

namespace qv::TextOutliner {

void appendGlyphOutline(SVGPath& path, const fonts::ShapedGlyph& glyph, double originX, double originY) {
    const double ox = originX + glyph.x, oy = originY + glyph.y;
    auto at = [&](const fonts::OutlineCommand& c, int i) {
        // Points are stored flat as x,y pairs, so point i sits at indices 2i and 2i+1; a cubic
        // reads pairs 0 to 2.
        return PathPoint{ox + c.points[2 * i], oy + c.points[2 * i + 1]};
    };
    for (const fonts::OutlineCommand& c : glyph.outline) {
        switch (c.kind) {
        case fonts::OutlineCommand::Kind::moveTo: path.moveTo(at(c, 0)); break;
        case fonts::OutlineCommand::Kind::lineTo: path.lineTo(at(c, 0)); break;
        case fonts::OutlineCommand::Kind::quadTo: path.quadTo(at(c, 0), at(c, 1)); break;
        case fonts::OutlineCommand::Kind::cubicTo: path.curveTo(at(c, 0), at(c, 1), at(c, 2)); break;
        case fonts::OutlineCommand::Kind::close: path.closeSubpath(); break;
        }
    }
}

}  // namespace qv::TextOutliner
