#pragma once
// CSS font weights and the measurement of a string in a resolved font, for the text outliner and
// font matching. Faces themselves are chosen by the font layer (base/fonts/font_database.h:
// FontDatabase::resolveFont), the same rule the renderer draws live text with.

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "base/fonts/font_database.h"
#include "base/svg/svg_path.h"
#include "engine/text/glyph_paths.h"

namespace qv::TextOutliner {

// A CSS "font-weight" value as a weight of 100 to 900: the keywords thin to black, or a decimal
// integer clamped into that range; absent or unreadable values (bolder, lighter, 450.5) give the
// fallback.
int parseFontWeight(std::optional<std::string_view> value, int fallback);

struct TextMeasurement {
    PathRect rect;                // union of the glyph outlines' bounds, y down, origin at the baseline's start; zero when none
    double typographicWidth = 0;  // the advance, plus the letter spacing between glyphs (not after the last)
    double ascent = 0;            // positive distances from the baseline
    double descent = 0;
    std::size_t glyphCount = 0;
};

// How the text sets as one line in the font, each glyph moved right by its index × letterSpacing.
// Characters the font lacks are measured in the fallback face that draws them.
TextMeasurement measurePathBounds(std::string_view text, const fonts::ResolvedFont& font, double letterSpacing);

// Each glyph's own ink bounds as the text sets in one line (as measurePathBounds places them
// without spacing), in line order; none for a glyph without ink, such as a space.
std::vector<std::optional<PathRect>> glyphInkBounds(std::string_view text, const fonts::ResolvedFont& font);

}  // namespace qv::TextOutliner
