/*
 * Generates the procedural corpus items: buildProceduralSpec picks one generator per bucket, and
 * each generator turns an item index into a ProceduralSpec holding ground-truth SVG text, a file
 * name, a render size, tags and notes. startItem sets the shared parts, a palette row, a two-digit
 * number and the id, and the generator then derives its sizes, positions and variants from
 * remainders of the index, so the same bucket and index always give the same text. Markup goes
 * through the ProceduralSVG helpers and a Document, whose finish call yields the svg field. Only
 * the shop emblem adds a JPEG degradation step.
 */
#include "services/benchmark/procedural_templates.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "services/benchmark/number_text.h"
#include "services/benchmark/procedural_svg_writer.h"
#include "base/strings/strings.h"

namespace qv::CorpusBuilder {
namespace {

using namespace ProceduralSVG;
using std::to_string;

// Four colour roles per row; the generators pick roles by name, so editing a row recolours every
// template that lands on it.
struct PaletteTuple {
    const char* primary;
    const char* accent;
    const char* deep;
    const char* surface;
};

// Indexed by index mod 15 in startItem, so items 0 and 15 share a row.
constexpr std::array<PaletteTuple, 15> kPalettes{{
    {"#0A84FF", "#FF9F0A", "#1C2B4D", "#F2F6FF"},
    {"#FF3B30", "#FFCC00", "#3A1216", "#FFF7F5"},
    {"#10B981", "#3B82F6", "#064E3B", "#ECFDF5"},
    {"#6366F1", "#EC4899", "#1E1B4B", "#EEF2FF"},
    {"#F97316", "#06B6D4", "#431407", "#FFF7ED"},
    {"#8B5CF6", "#F59E0B", "#2E1065", "#F5F3FF"},
    {"#0EA5E9", "#22C55E", "#0C4A6E", "#F0F9FF"},
    {"#E11D48", "#6366F1", "#4C0519", "#FFF1F2"},
    {"#14B8A6", "#F43F5E", "#134E4A", "#F0FDFA"},
    {"#D97706", "#2563EB", "#451A03", "#FFFBEB"},
    {"#7C3AED", "#34D399", "#2E1065", "#FAF5FF"},
    {"#0284C7", "#FB7185", "#082F49", "#F0F9FF"},
    {"#16A34A", "#EAB308", "#14532D", "#F0FDF4"},
    {"#DB2777", "#38BDF8", "#500724", "#FDF2F8"},
    {"#4F46E5", "#F97316", "#1E1B4B", "#EEF2FF"},
}};

// Also indexed by index mod 15, so an item's headline and palette row always advance together.
constexpr std::array<const char*, 15> kHeadlines{"APEX",  "FORGE",  "NOVA",   "VOLT",  "PULSE",
                                                 "DELTA", "CRAFT",  "ORBIT",  "SPARK", "VERGE",
                                                 "PRISM", "ZENITH", "STRATA", "SOLAR", "KINETIC"};

constexpr std::array<const char*, 15> kTaglines{
    "PRECISION STUDIO", "VECTOR LABS",     "SIGN & PRINT CO",   "HARDWARE SYSTEMS", "DESIGN FOUNDRY",
    "MARINE WORKS",     "SUMMIT SUPPLY",   "AUDIO ENGINEERING", "CUSTOM APPAREL",   "DIGITAL ARCHIVE",
    "MAKER WORKSHOP",   "PACIFIC OPTICAL", "CLOUD TELEMETRY",   "METRO GRAPHICS",   "LASER FAB CO"};

// Indexed by index mod 5 in wordmark, so across items 0 to 14 each font pairs with three
// headlines, rows k, k+5 and k+10.
constexpr std::array<const char*, 5> kWordmarkFonts{"Helvetica", "Georgia", "Avenir", "Menlo",
                                                    "Times New Roman"};

// What every template starts from: the palette row, the item number and the names.
struct ItemBasics {
    int64_t index;
    PaletteTuple palette;
    std::string number;  // NN
    // Filled in by startItem and then by the generator, and returned as the result.
    ProceduralSpec spec;
};

ItemBasics startItem(int64_t index, const char* prefix, const char* extension, int64_t width,
                     int64_t height) {
    char number[32];
    // The number is one-based and at least two digits: index 0 gives "01", index 123 gives "124".
    std::snprintf(number, sizeof number, "%02lld", static_cast<long long>(index + 1));
    // Example: index 16 takes palette row 1 and number "17", so with prefix clean_ the id is
    // clean_17 and the file name clean_17.png.
    ItemBasics item{index, kPalettes[static_cast<std::size_t>(index % 15)], number, {}};
    item.spec.id = prefix + item.number;
    item.spec.filename = item.spec.id + extension;
    item.spec.renderWidth = width;
    item.spec.renderHeight = height;
    return item;
}

// A rectangle covering the whole canvas from the origin, used as the bottom layer.
std::string backgroundRect(int64_t width, int64_t height, const std::string& fill) {
    return emptyElement(
        "rect",
        {{"x", "0"}, {"y", "0"}, {"width", to_string(width)}, {"height", to_string(height)}, {"fill", fill}});
}

// Coordinates arrive as text so callers can pass literals and computed values alike.
std::string circle(const std::string& cx, const std::string& cy, const std::string& r,
                   const std::string& fill) {
    return emptyElement("circle", {{"cx", cx}, {"cy", cy}, {"r", r}, {"fill", fill}});
}

std::string roundedRect(int64_t x, int64_t y, int64_t width, int64_t height, int64_t rx,
                        const std::string& fill) {
    return emptyElement("rect", {{"x", to_string(x)},
                                 {"y", to_string(y)},
                                 {"width", to_string(width)},
                                 {"height", to_string(height)},
                                 {"rx", to_string(rx)},
                                 {"fill", fill}});
}

std::string line(int64_t x1, int64_t y1, int64_t x2, int64_t y2, const char* stroke,
                 const char* strokeWidth) {
    return emptyElement("line", {{"x1", to_string(x1)},
                                 {"y1", to_string(y1)},
                                 {"x2", to_string(x2)},
                                 {"y2", to_string(y2)},
                                 {"stroke", stroke},
                                 {"stroke-width", strokeWidth}});
}

std::string strokedPath(const std::string& d, const std::string& stroke, const char* strokeWidth) {
    return emptyElement("path",
                        {{"d", d}, {"fill", "none"}, {"stroke", stroke}, {"stroke-width", strokeWidth}});
}

// Leaves the group open for Document::block, which writes the children and the closing tag; extra
// attribute values go in unescaped.
std::string groupStart(const char* id, Attributes more = {}) {
    std::string tag = "<g id=\"" + std::string(id) + "\"";
    for (const auto& [name, value] : more) tag += " " + std::string(name) + "=\"" + value + "\"";
    return tag + ">";
}

ProceduralSpec cleanLogo(int64_t index) {
    ItemBasics item = startItem(index, "clean_", ".png", 512, 512);
    const PaletteTuple& p = item.palette;
    // Example index 5: 6 sides, radius 191, start angle 90 degrees, core radius 191 / 2 + 12 = 107
    // and orb radius 53, both by integer division; odd index 5 also gets the background.
    const int64_t sides = 5 + index % 4;
    const int64_t radius = 155 + 18 * (index % 3);
    const double startDegrees = 18.0 * static_cast<double>(index);
    std::vector<std::pair<double, double>> vertices;
    for (int64_t k = 0; k < sides; ++k) {
        const double degrees = (360.0 / static_cast<double>(sides)) * static_cast<double>(k) + startDegrees;
        vertices.push_back(vertexAbout256(static_cast<double>(radius), degreesToRadians(degrees)));
    }
    const int64_t coreRadius = radius / 2 + 12;
    const int64_t orbRadius = coreRadius / 2;
    const bool withBackground = index % 2 == 1;

    Document doc(512, 512);
    // Without a background the line is still written, holding only its two spaces of indentation,
    // so both variants have the same number of lines.
    doc.line(1, withBackground ? oneLineGroup("background", backgroundRect(512, 512, p.surface)) : "");
    doc.line(1, oneLineGroup("outer-mark",
                             emptyElement("path", {{"d", polygonPath(vertices)}, {"fill", p.primary}})));
    doc.line(1, oneLineGroup("inner-core", circle("256", "256", to_string(coreRadius), p.deep)));
    doc.line(1, oneLineGroup("accent-orb", circle("256", "256", to_string(orbRadius), p.accent)));
    // The ribbon path is the same for every index; only its fill follows the palette.
    doc.line(1,
             oneLineGroup(
                 "ribbon",
                 emptyElement("path",
                              {{"d", "M126 312 C210 250 302 250 386 312 L364 360 C292 310 220 310 148 360 Z"},
                               {"fill", p.surface}})));
    item.spec.svg = doc.finish();
    // The second tag follows withBackground, so odd and even items are told apart in the tags.
    item.spec.tags = {"logo", withBackground ? "solid_bg" : "alpha", "geometric"};
    item.spec.notes = "Procedural clean logo #" + item.number + " (" + to_string(sides) + "-gon)";
    return item.spec;
}

ProceduralSpec shopEmblem(int64_t index) {
    ItemBasics item = startItem(index, "shop_", ".jpg", 512, 512);
    const PaletteTuple& p = item.palette;
    // Rotation runs from -8 to 8 degrees in steps of 4, ring offset from 0 to 30 in steps of 10,
    // side from 192 to 383 and quality from 0.30 to 0.63. Example index 3: rotation 4, offset 30,
    // side 192 + 57 = 249.
    const int64_t rotation = 4 * (index % 5) - 8;
    const int64_t ringOffset = 10 * (index % 4);
    const std::string word = escapeText(kHeadlines[static_cast<std::size_t>(index % 15)]);
    const int64_t side = 192 + (19 * index) % 192;
    const double quality = static_cast<double>(index % 7) * 0.055 + 0.3;

    Document doc(512, 512);
    doc.line(1, oneLineGroup("backdrop", backgroundRect(512, 512, p.surface)));
    // The crest rotates about the canvas centre, so the rings, banner and word tilt together while
    // staying centred.
    doc.block(1, groupStart("crest", {{"transform", "rotate(" + to_string(rotation) + " 256 256)"}}), "g",
              {circle("256", "256", to_string(ringOffset + 140), p.deep),
               circle("256", "256", to_string(ringOffset + 114), p.primary),
               roundedRect(74, 214, 364, 84, 16, p.accent),
               textElement("text",
                           {{"x", "256"},
                            {"y", "272"},
                            {"text-anchor", "middle"},
                            {"font-family", "Helvetica"},
                            {"font-weight", "bold"},
                            {"font-size", "48"},
                            {"fill", p.deep}},
                           word)});
    item.spec.svg = doc.finish();
    // The JPEG step gets a square size; with side at most 383 it is smaller than the 512 render
    // for every non-negative index.
    item.spec.jpegDegrade = JPEGDegradeSpec{side, side, quality};
    // The tag rounds as printf does (an exact half to even), the note rounds halves away from
    // zero; the two differ for the quality step held as exactly 46.5.
    item.spec.tags = {"jpeg_noisy", "shop_logo", "q" + NumberText::fixed(quality * 100.0, 0)};
    item.spec.notes = "Degraded " + to_string(side) + "x" + to_string(side) + " JPEG Q" +
                      to_string(std::llround(quality * 100.0)) + " shop emblem";
    return item.spec;
}

ProceduralSpec wordmark(int64_t index) {
    ItemBasics item = startItem(index, "type_", ".png", 512, 320);
    const PaletteTuple& p = item.palette;
    // The headline is escaped once here and reused in the note, so the note holds the escaped
    // form.
    const std::string headline = escapeText(kHeadlines[static_cast<std::size_t>(index % 15)]);
    const std::string tagline = escapeText(kTaglines[static_cast<std::size_t>(index % 15)]);
    const std::string font = kWordmarkFonts[static_cast<std::size_t>(index % 5)];
    // Example index 7: headline and tagline row 7, font row 2, shift 6, so the headline sits at x
    // 140 and the tagline at x 142.
    const int64_t shift = 6 * (index % 3);

    Document doc(512, 320);
    doc.line(1, oneLineGroup("background", backgroundRect(512, 320, p.surface)));
    doc.block(1, groupStart("emblem"), "g",
              {roundedRect(34, 94, 76, 76, 18, p.primary), circle("72", "132", "22", p.accent),
               roundedRect(52, 190, 408, 6, 3, p.deep)});
    doc.block(1, groupStart("headline"), "g",
              {textElement("text",
                           {{"x", to_string(134 + shift)},
                            {"y", "148"},
                            {"font-family", font},
                            {"font-weight", "bold"},
                            {"font-size", "56"},
                            {"fill", p.deep}},
                           headline)});
    doc.block(1, groupStart("tagline"), "g",
              {textElement("text",
                           {{"x", to_string(136 + shift)},
                            {"y", "232"},
                            {"font-family", "Helvetica"},
                            {"font-size", "22"},
                            {"letter-spacing", "3"},
                            {"fill", p.primary}},
                           tagline)});
    item.spec.svg = doc.finish();
    // The third tag is the font name lower-cased, with any spaces kept.
    item.spec.tags = {"wordmark", "typography", strings::toLower(font)};
    item.spec.notes = "Wordmark '" + headline + "' using " + font;
    return item.spec;
}

ProceduralSpec interfaceItem(int64_t index) {
    ItemBasics item = startItem(index, "ui_", ".png", 512, 512);
    const PaletteTuple& p = item.palette;
    // Odd indices are dark and every index divisible by 3 gets the icon grid, so the two choices
    // combine into four variants that repeat every six indices; index 3 is a dark icon grid, index
    // 4 a light card.
    const bool dark = index % 2 == 1;
    const std::string canvas = dark ? "#18181B" : "#FFFFFF";
    const std::string panel = dark ? "#27272A" : "#E4E4E7";
    const std::string ink = dark ? "#F4F4F5" : "#18181B";
    const bool card = index % 3 != 0;

    Document doc(512, 512);
    doc.line(1, oneLineGroup("canvas", backgroundRect(512, 512, canvas)));
    if (card) {
        doc.block(1, groupStart("ui-card"), "g",
                  {roundedRect(44, 56, 424, 400, 28, panel), roundedRect(76, 92, 160, 26, 13, p.primary),
                   roundedRect(76, 142, 320, 18, 9, ink),
                   emptyElement("rect", {{"x", "76"},
                                         {"y", "176"},
                                         {"width", "248"},
                                         {"height", "14"},
                                         {"rx", "7"},
                                         {"fill", ink},
                                         {"opacity", "0.6"}}),
                   roundedRect(76, 232, 360, 110, 18, canvas), circle("134", "287", "30", p.accent),
                   roundedRect(184, 268, 212, 16, 8, ink), roundedRect(184, 296, 144, 12, 6, p.primary),
                   roundedRect(76, 374, 160, 48, 14, p.primary), roundedRect(256, 374, 180, 48, 14, canvas)});
    } else {
        // Four 196-pixel tiles in a 2-by-2 grid with 40-pixel margins and gaps, since 40 + 196 +
        // 40 + 196 + 40 = 512; each tile holds one glyph.
        doc.block(1, groupStart("icon-grid"), "g",
                  {roundedRect(40, 40, 196, 196, 36, panel), circle("138", "138", "52", p.primary),
                   roundedRect(276, 40, 196, 196, 36, panel),
                   emptyElement("polygon", {{"points", "354,96 426,138 354,180"}, {"fill", p.accent}}),
                   roundedRect(40, 276, 196, 196, 36, panel), roundedRect(92, 328, 92, 92, 20, p.accent),
                   roundedRect(276, 276, 196, 196, 36, panel),
                   emptyElement("path", {{"d", "M326 374 L362 410 L428 338"},
                                         {"fill", "none"},
                                         {"stroke", p.primary},
                                         {"stroke-width", "20"},
                                         {"stroke-linecap", "round"},
                                         {"stroke-linejoin", "round"}})});
    }
    item.spec.svg = doc.finish();
    const char* theme = dark ? "dark" : "light";
    // The second tag names which of the two layouts was drawn and the third the theme, matching
    // the note below.
    item.spec.tags = {"ui", card ? "app_card" : "icon_sheet", theme};
    item.spec.notes = std::string("Procedural ") + theme + " UI " + (card ? "card" : "icon grid");
    return item.spec;
}

// Both axes meet at (76, 346); the optional grid lines at y 248 and 150 span the same width.
// Callers write the axes before the marks so the marks draw on top.
void chartAxes(Document& doc, bool withGrid) {
    std::vector<std::string> lines{line(76, 54, 76, 346, "#1F2937", "3"),
                                   line(76, 346, 592, 346, "#1F2937", "3")};
    if (withGrid) {
        lines.push_back(line(76, 248, 592, 248, "#E5E7EB", "1.5"));
        lines.push_back(line(76, 150, 592, 150, "#E5E7EB", "1.5"));
    }
    doc.block(1, groupStart("axes"), "g", lines);
}

void lineChart(Document& doc, const ItemBasics& item) {
    const int64_t i = item.index;
    const std::string primary = item.palette.primary;
    const std::array<int64_t, 4> xs{96, 236, 396, 556};
    // Each point's height varies with the index within its modulus bound. Example index 2: ys 268,
    // 206, 147 and 130, so the path reads "M96 268 L236 206 L396 147 L556 130".
    const std::array<int64_t, 4> ys{290 - (11 * i) % 60, 220 - (7 * i) % 45, 165 - (9 * i) % 50,
                                    120 + (5 * i) % 40};
    std::vector<std::string> series{strokedPath("M96 " + to_string(ys[0]) + " L236 " + to_string(ys[1]) +
                                                    " L396 " + to_string(ys[2]) + " L556 " + to_string(ys[3]),
                                                primary, "5")};
    // A marker circle at every vertex, written after the line so it sits on top.
    for (std::size_t k = 0; k < xs.size(); ++k)
        series.push_back(circle(to_string(xs[k]), to_string(ys[k]), "7", primary));
    doc.block(1, groupStart("series-primary"), "g", series);
    // The legend label reads Fig followed by the item number.
    doc.block(1, groupStart("legend"), "g",
              {roundedRect(440, 34, 152, 38, 8, "#F3F4F6"), roundedRect(456, 49, 22, 8, 4, primary),
               textElement("text",
                           {{"x", "488"},
                            {"y", "58"},
                            {"font-family", "Helvetica"},
                            {"font-size", "14"},
                            {"fill", "#111827"}},
                           "Fig " + item.number)});
}

void barChart(Document& doc, const ItemBasics& item) {
    const int64_t i = item.index;
    const std::string primary = item.palette.primary;
    const std::string accent = item.palette.accent;
    // Heights grow with the index modulo each bound, and each bar's y plus height is 346, for
    // example (256 - a) + (a + 90). Index 1 gives a 17, so the first bar starts at y 239 with
    // height 107.
    const int64_t a = (17 * i) % 140;
    const int64_t b = (23 * i) % 130;
    const int64_t c = (29 * i) % 160;
    // Every bar ends on the axis at y 346.
    auto bar = [](int64_t x, int64_t y, int64_t height, const std::string& fill) {
        return emptyElement("rect", {{"x", to_string(x)},
                                     {"y", to_string(y)},
                                     {"width", "52"},
                                     {"height", to_string(height)},
                                     {"rx", "6"},
                                     {"fill", fill}});
    };
    // Bars two and three share height b, and bars four and five share c.
    doc.block(1, groupStart("bars"), "g",
              {bar(128, 256 - a, a + 90, primary), bar(190, 226 - b, b + 120, accent),
               bar(308, 226 - b, b + 120, primary), bar(370, 266 - c, c + 80, accent),
               bar(488, 266 - c, c + 80, primary)});
}

void flowDiagram(Document& doc, const ItemBasics& item) {
    const PaletteTuple& p = item.palette;
    // The last node's corner radius of 42 is half its height of 84, which rounds it into a pill.
    doc.block(1, groupStart("nodes"), "g",
              {roundedRect(52, 160, 136, 84, 14, p.primary), roundedRect(252, 72, 144, 84, 14, p.accent),
               roundedRect(252, 248, 144, 84, 14, p.deep), roundedRect(460, 160, 132, 84, 42, p.primary)});
    // Connectors run between node edge midpoints: the first node's right edge is x 188 at centre y
    // 202, the upper and lower nodes span x 252 to 396 with centres at y 114 and 290, and the last
    // node starts at x 460.
    doc.block(1, groupStart("connectors"), "g",
              {strokedPath("M188 202 L220 202 L220 114 L252 114", "#1F2937", "4"),
               strokedPath("M188 202 L220 202 L220 290 L252 290", "#1F2937", "4"),
               strokedPath("M396 114 L428 114 L428 202 L460 202", "#1F2937", "4")});
}

ProceduralSpec chart(int64_t index) {
    ItemBasics item = startItem(index, "chart_", ".png", 640, 420);
    Document doc(640, 420);
    doc.line(1, oneLineGroup("background", backgroundRect(640, 420, "#FFFFFF")));
    // Index modulo 3 picks the figure: 0 a line chart with grid, 1 a bar chart without grid, 2 a
    // flow diagram with no axes.
    switch (index % 3) {
        case 0:
            chartAxes(doc, true);
            lineChart(doc, item);
            break;
        case 1:
            chartAxes(doc, false);
            barChart(doc, item);
            break;
        default:
            flowDiagram(doc, item);
    }
    item.spec.svg = doc.finish();
    item.spec.tags = {"scientific", "chart_diagram"};
    item.spec.notes = "Procedural figure/diagram #" + item.number;
    return item.spec;
}

ProceduralSpec cutStencil(int64_t index) {
    ItemBasics item = startItem(index, "cut_", ".png", 512, 512);
    const PaletteTuple& p = item.palette;
    // Example index 1: 8 points, so 16 vertices alternating radius 196 and inner radius 134, then
    // a 5-sided core rotated 15 degrees.
    const int64_t points = 6 + 2 * (index % 5);
    const double innerRadius = 120.0 + 14.0 * static_cast<double>(index % 4);
    std::vector<std::pair<double, double>> star;
    for (int64_t i = 0; i < 2 * points; ++i) {
        // Vertices are pi / points apart starting at -pi/2, which with SVG's downward y puts the
        // first outer tip straight above the centre at (256, 60).
        const double angle =
            static_cast<double>(i) * std::numbers::pi / static_cast<double>(points) - std::numbers::pi / 2;
        star.push_back(vertexAbout256(i % 2 == 0 ? 196.0 : innerRadius, angle));
    }
    const int64_t sides = 4 + index % 4;
    std::vector<std::pair<double, double>> core;
    for (int64_t j = 0; j < sides; ++j) {
        const double degrees =
            (360.0 / static_cast<double>(sides)) * static_cast<double>(j) + 15.0 * static_cast<double>(index);
        core.push_back(vertexAbout256(74.0, degreesToRadians(degrees)));
    }
    Document doc(512, 512);
    // Layers go from outside in, star radius 196, ring 108, core 74 and eye 28, all centred on
    // (256, 256), so each later shape lies inside the one before.
    doc.line(1,
             oneLineGroup("cut-outer", emptyElement("path", {{"d", polygonPath(star)}, {"fill", p.deep}})));
    doc.line(1, oneLineGroup("cut-ring", circle("256", "256", "108", p.primary)));
    doc.line(1,
             oneLineGroup("cut-core", emptyElement("path", {{"d", polygonPath(core)}, {"fill", p.accent}})));
    doc.line(1, oneLineGroup("cut-eye", circle("256", "256", "28", p.surface)));
    item.spec.svg = doc.finish();
    item.spec.tags = {"cricut", "laser", "stencil"};
    item.spec.notes = "Closed concentric fabrication stencil #" + item.number;
    return item.spec;
}

std::string gradientStop(const char* offset, const std::string& color) {
    return emptyElement("stop", {{"offset", offset}, {"stop-color", color}});
}

ProceduralSpec gradientIllustration(int64_t index) {
    ItemBasics item = startItem(index, "grad_", ".png", 512, 512);
    const PaletteTuple& p = item.palette;
    // e moves every y of both dunes down by 0 to 72 in steps of 18; the orb centre ranges over x
    // 160 to 369 and y 128 to 207.
    const int64_t e = 18 * (index % 5);
    const int64_t orbX = 160 + (21 * index) % 210;
    const int64_t orbY = 128 + (13 * index) % 80;
    // A dune: a curve across the canvas from (0, y0) to (512, y3), closed along the bottom edge.
    auto dune = [e](int64_t x1, int64_t x2, int64_t y0, int64_t y1, int64_t y2, int64_t y3) {
        return "M0 " + to_string(y0 + e) + " C" + to_string(x1) + " " + to_string(y1 + e) + " " +
               to_string(x2) + " " + to_string(y2 + e) + " 512 " + to_string(y3 + e) + " L512 512 L0 512 Z";
    };

    Document doc(512, 512);
    // The gradients are defined first under the ids skyGrad and orbGrad, which the sky and orb
    // fills name through url(#...); renaming one means changing both places.
    doc.line(1, "<defs>");
    doc.block(2,
              startTag("linearGradient",
                       {{"id", "skyGrad"}, {"x1", "0%"}, {"y1", "0%"}, {"x2", "100%"}, {"y2", "100%"}}),
              "linearGradient",
              {gradientStop("0%", p.surface), gradientStop("55%", p.primary), gradientStop("100%", p.deep)});
    doc.block(
        2, startTag("radialGradient", {{"id", "orbGrad"}, {"cx", "40%"}, {"cy", "35%"}, {"r", "65%"}}),
        "radialGradient",
        {gradientStop("0%", "#FFFFFF"), gradientStop("45%", p.accent), gradientStop("100%", p.primary)});
    doc.line(1, "</defs>");
    doc.line(1, oneLineGroup("sky", emptyElement("rect", {{"x", "0"},
                                                          {"y", "0"},
                                                          {"width", "512"},
                                                          {"height", "512"},
                                                          {"rx", "48"},
                                                          {"fill", "url(#skyGrad)"}})));
    doc.line(1, oneLineGroup("orb", circle(to_string(orbX), to_string(orbY), "76", "url(#orbGrad)")));
    // The back dune is written first and partly transparent, and the front dune is drawn over it
    // in the deep colour.
    doc.block(
        1, groupStart("dunes-back"), "g",
        {emptyElement(
            "path", {{"d", dune(140, 320, 270, 202, 322, 240)}, {"fill", p.primary}, {"opacity", "0.85"}})});
    doc.block(1, groupStart("dunes-front"), "g",
              {emptyElement("path", {{"d", dune(180, 360, 356, 294, 402, 332)}, {"fill", p.deep}})});
    item.spec.svg = doc.finish();
    item.spec.tags = {"gradient", "illustration", "long_tail"};
    item.spec.notes = "Multi-stop gradient illustration #" + item.number;
    return item.spec;
}

}  // namespace

// Dispatches on the bucket; the trailing return covers a bucket value outside the listed
// enumerators, which then yields a clean logo.
ProceduralSpec buildProceduralSpec(CorpusBucket bucket, int64_t index) {
    switch (bucket) {
        case CorpusBucket::cleanLogos:
            return cleanLogo(index);
        case CorpusBucket::noisyShopJpegs:
            return shopEmblem(index);
        case CorpusBucket::wordmarksTypography:
            return wordmark(index);
        case CorpusBucket::uiIconsScreenshots:
            return interfaceItem(index);
        case CorpusBucket::chartsDiagrams:
            return chart(index);
        case CorpusBucket::cutLaserEmbroidery:
            return cutStencil(index);
        case CorpusBucket::gradientsIllustrations:
            return gradientIllustration(index);
    }
    return cleanLogo(index);
}

}  // namespace qv::CorpusBuilder
