#pragma once
// Brand palettes: named lists of colours a candidate's colours can be locked to. The record, the
// three palettes every studio starts with, and the parser that turns typed text into colours.
// Pure values and functions, shared by every palette store.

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

struct ParsedHexList {
    std::vector<std::string> valid;    // "#rrggbb", first-seen order, no repeats
    std::vector<std::string> invalid;  // the rejected entries as typed, first-seen order, no repeats
};
// Entries are separated by commas, spaces, line feeds, tabs and semicolons; "#" is optional;
// three digits are doubled ("abc" is "#aabbcc").
ParsedHexList parseHexListDetailed(std::string_view text);
std::vector<std::string> parseHexList(std::string_view text);

// A palette with a fresh id of the typed name (trimmed; "Custom Palette" when blank) and the
// typed text's valid colours; none when the text holds no valid colour.
std::optional<BrandPalette> makePalette(std::string_view name, std::string_view rawHexes);

}  // namespace BrandPalettes
}  // namespace qv::app
