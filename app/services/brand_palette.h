#pragma once
// Brand palettes: named lists of colours a candidate's colours can be locked to. The record, the
// three palettes every studio starts with, and the parser that turns typed text into colours.
// Pure values and functions, shared by every palette store.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <QUuid>

namespace qv::app {

struct BrandPalette {
    QUuid id;
    std::string name;
    std::vector<std::string> hexes;  // "#rrggbb", lower case, when made by the parser

    friend bool operator==(const BrandPalette&, const BrandPalette&) = default;
};

namespace BrandPalettes {

// "System Colors", "Monochrome Ink" and "Screen Print 4-Spot", with the fixed ids 1111…, 2222…
// and 3333…; made once.
const std::vector<BrandPalette>& builtInPalettes();
bool isBuiltIn(const QUuid& id);

// A palette holds at most this many colours: more is a pasted list gone wrong, not a brand, and
// every colour costs the palette render a pass over the document.
inline constexpr std::size_t kMaxColors = 64;
// Names longer than this are cut (in characters): the name stands in a picker row.
inline constexpr std::size_t kMaxNameLength = 64;

struct ParsedHexList {
    std::vector<std::string> valid;    // "#rrggbb", first-seen order, no repeats, at most kMaxColors
    std::vector<std::string> invalid;  // the rejected entries as typed, first-seen order, no repeats
    std::size_t beyondLimit = 0;       // further distinct valid colours, left out of `valid`
};
// Entries are separated by commas, spaces, line feeds, tabs and semicolons; "#" is optional;
// three digits are doubled ("abc" is "#aabbcc"). Linear in the text's length.
ParsedHexList parseHexListDetailed(std::string_view text);
std::vector<std::string> parseHexList(std::string_view text);

// A palette with a fresh id of the typed name (trimmed, cut to kMaxNameLength characters;
// "Custom Palette" when blank) and the typed text's valid colours; none when the text holds no
// valid colour.
std::optional<BrandPalette> makePalette(std::string_view name, std::string_view rawHexes);

}  // namespace BrandPalettes
}  // namespace qv::app
