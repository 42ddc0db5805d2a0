#pragma once
// Documents written the way an attacker writes them: small files that once made the parser, the
// style engine or the rasteriser run for minutes or fill the memory. The tests hold each to its
// clear error or its picture; the benchmarks time the same texts.

#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace qv::testing {

inline const std::string kHostileOpen = "<svg xmlns='http://www.w3.org/2000/svg' width='64' height='64'>";

inline std::string repeated(const std::string& piece, int times) {
    std::string out;
    out.reserve(piece.size() * static_cast<std::size_t>(times));
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

// " a0=1 a1=1 ...", each value in the quote given.
inline std::string attributeList(int count, char quote) {
    std::string out;
    for (int i = 0; i < count; ++i) out += " a" + std::to_string(i) + "=" + quote + "1" + quote;
    return out;
}

// One entity of 100,000 characters named 10,000 times: a gigabyte of text from 130 KB.
inline std::string entityAmplification() {
    return "<!DOCTYPE svg [<!ENTITY a \"" + std::string(100000, 'x') + "\">]>" + kHostileOpen + "<text>" +
           repeated("&a;", 10000) + "</text></svg>";
}

inline std::string elementWithAttributes(int count) {
    return kHostileOpen + "\n<rect" + attributeList(count, '"') + "/></svg>";
}

inline std::string textRun(const std::string& fontSize, int characters, char glyph = 'W') {
    return kHostileOpen + "<text y='20' font-size='" + fontSize + "'>" + std::string(characters, glyph) +
           "</text></svg>";
}

// A path that crosses itself at random, all on the canvas.
inline std::string randomPolyline(int segments) {
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0, 64);
    std::string d = "M0 0";
    for (int i = 0; i < segments; ++i) {
        d += " L" + std::to_string(coordinate(random)) + " " + std::to_string(coordinate(random));
    }
    return d;
}

// 100,000 id, class and child rules over 20,000 elements; the id rules match.
inline std::string manyRulesOverManyElements() {
    std::string css;
    for (int i = 0; i < 100000; ++i) {
        css += (i % 3 == 0   ? "#e" + std::to_string(i)
                : i % 3 == 1 ? "g .c" + std::to_string(i)
                             : "rect.c" + std::to_string(i) + " > circle") +
               "{fill:#0000ff}";
    }
    std::string body;
    for (int i = 0; i < 20000; ++i) {
        body += "<rect id='e" + std::to_string(i * 3) + "' class='c" + std::to_string(i * 3 + 1) +
                "' width='1' height='1' x='" + std::to_string(i % 64) + "' y='" + std::to_string(i / 64 % 64) + "'/>";
    }
    return kHostileOpen + "<style>" + css + "</style><g>" + body + "</g></svg>";
}

// 100,000 rules ".cN rect, g > g rect" over 20,000 groups of class cN around one rect: every
// rule ends in the bare element name, which an index by the rightmost compound alone offers
// every rect. The ".cN rect" rules of the first 20,000 classes match and paint blue. The groups
// stand in the root, so "g > g rect" matches nothing; inside a further group it matches every
// rect, 100,000 times over.
inline std::string rulesEndingInABareElementName(bool groupsInAGroup = false) {
    std::string css;
    for (int i = 0; i < 100000; ++i) css += ".c" + std::to_string(i) + " rect, g > g rect{fill:#0000ff}";
    std::string body;
    for (int i = 0; i < 20000; ++i) {
        body += "<g class='c" + std::to_string(i) + "'><rect width='1' height='1' x='" + std::to_string(i % 64) +
                "' y='" + std::to_string(i / 64 % 64) + "'/></g>";
    }
    if (groupsInAGroup) body = "<g>" + body + "</g>";
    return kHostileOpen + "<style>" + css + "</style>" + body + "</svg>";
}

// Rectangles of as many distinct fills, each its own separation plate.
inline std::string distinctFills(int count) {
    std::string body;
    for (int i = 0; i < count; ++i) {
        char color[8];
        std::snprintf(color, sizeof color, "%06x", i * 7);
        body += std::string("<rect fill='#") + color + "'/>";
    }
    return kHostileOpen + body + "</svg>";
}

// A 141-unit stroked line whose dashes are `dash` long with gaps as long: at 0.0001 there would
// be 1.4 million of them, each a polygon to unite.
inline std::string finelyDashedLine(const std::string& dash) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='150' height='20'><path d='M5 10 L146 10' fill='none' "
           "stroke='#000000' stroke-width='2' stroke-dasharray='" + dash + " " + dash + "'/></svg>";
}

// One filled cubic whose control points lie at `coordinate`: squared distances along it overflow.
inline std::string cubicWithFarControlPoints(const std::string& coordinate) {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'><path d='M10 10 C" + coordinate + " " +
           coordinate + " -" + coordinate + " " + coordinate + " 90 90 Z' fill='#000000'/></svg>";
}

// Documents whose coordinates leave the range of PostScript's numbers, each its own way: a point,
// the page size, a view box that magnifies and a transform.
inline std::vector<std::string> documentsBeyondPostScriptNumbers() {
    const std::string rect = "<rect width='10' height='10' fill='#000000'/>";
    const std::string open = "<svg xmlns='http://www.w3.org/2000/svg' ";
    return {open + "width='100' height='100'><path d='M0 0 L1e39 0 L1e39 10 Z' fill='#000000'/></svg>",
            open + "width='1e308' height='100'>" + rect + "</svg>",
            open + "width='100' height='100' viewBox='0 0 1e-300 1e-300'>" + rect + "</svg>",
            open + "width='100' height='100'><g transform='scale(1e300)'>" + rect + "</g></svg>"};
}

}  // namespace qv::testing
