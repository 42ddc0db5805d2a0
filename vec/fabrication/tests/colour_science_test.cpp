// The Pantone reference table, Lab, CMYK, CIEDE2000, nearest references and palette reduction.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include <nlohmann/json.hpp>

#include "vec/fabrication/colour_science.h"
#include "vec/fabrication/pantone_match.h"
#include "vec/fabrication/pantone_table.h"

namespace qv::fabrication {
namespace {

// Pins the row count, the first and last rows and the white reference at index 12. The two sets
// then prove that codes and hex values are each distinct across all 114 rows, and every CMYK part
// must lie in [0, 1].
TEST(PantoneTable, HoldsEveryRowInCodeOrderWithUniqueCodesAndColours) {
    const auto& table = pantone_table();
    ASSERT_EQ(table.size(), 114u);
    EXPECT_EQ(table.front().code, "PMS Black C");
    EXPECT_EQ(table[12].code, "PMS White Reference");
    EXPECT_EQ(table[12].name, "Opaque White");
    EXPECT_EQ(table.back().code, "PMS 7406 C");
    EXPECT_EQ(table.back().name, "Canary Gold 7406 C");
    EXPECT_EQ(table.back().hex, "#f2c75c");
    EXPECT_EQ(table.back().cmyk, (std::array<double, 4>{0, 0.19, 0.72, 0}));
    std::set<std::string> codes, hexes;
    for (const auto& row : table) {
        codes.insert(row.code);
        hexes.insert(row.hex);
        for (double part : row.cmyk) EXPECT_TRUE(part >= 0 && part <= 1) << row.code;
    }
    EXPECT_EQ(codes.size(), 114u);
    EXPECT_EQ(hexes.size(), 114u);
    // rows are grouped by blank lines: 13, 18, 20, 8, 18, 9, 13, 8, 7
    EXPECT_EQ(std::count(kPantoneCoatedJson.begin(), kPantoneCoatedJson.end(), '\n'), 114 + 8 + 2);
}

// Surrounding spaces are trimmed, the hash is optional and uppercase digits are lowered in the
// stored hex, while rgb is decoded from the same digits. Five digits, seven digits, a non-hex
// digit, empty text and a doubled hash are each rejected.
TEST(PantoneTable, EntriesAcceptSixDigitsWithOrWithoutHashInEitherCase) {
    const auto parsed = pantone_parse_entry({"X", "Y", "  2D2926 ", {0, 0, 0, 1}});
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->hex, "#2d2926");
    EXPECT_EQ(parsed->rgb, (RGB{0x2d, 0x29, 0x26}));
    for (const char* bad : {"#2d292", "#2d29260", "#2g2926", "", "##2d2926"})
        EXPECT_FALSE(pantone_parse_entry({"X", "Y", bad, {}})) << bad;
}

// White must come out at L 100 with a and b near zero. Black must give L 0 to within 1e-9.
TEST(ColourScience, LabOfWhiteAndBlack) {
    const Lab white = srgb_to_lab({255, 255, 255});
    EXPECT_NEAR(white.l, 100, 1e-3);
    EXPECT_NEAR(white.a, 0, 1e-3);
    EXPECT_NEAR(white.b, 0, 1e-3);
    EXPECT_NEAR(srgb_to_lab({0, 0, 0}).l, 0, 1e-9);
}

// Worked case for 0x2d,0x29,0x26 = (45,41,38): k = 1 - 45/255 = 0.8235 and c = 0, m = (45-41)/45 =
// 0.0889, y = (45-38)/45 = 0.1556. Grey 128 gives k = 1 - 128/255, which is about 0.49804 and
// rounds to 0.498.
TEST(ColourScience, CmykSplitRoundedToFourDecimals) {
    const std::vector<std::pair<RGB, std::array<double, 4>>> cases{
        {{0, 0, 0}, {0, 0, 0, 1}},
        {{255, 255, 255}, {0, 0, 0, 0}},
        {{255, 0, 0}, {0, 1, 1, 0}},
        {{128, 128, 128}, {0, 0, 0, 0.498}},
        {{0x2d, 0x29, 0x26}, {0, 0.0889, 0.1556, 0.8235}},
    };
    // Exact equality holds only because rgb_to_cmyk rounds each part to four decimals.
    for (const auto& [color, cmyk] : cases) EXPECT_EQ(rgb_to_cmyk(color), cmyk) << int(color.r);
}

// Each pair is checked in both argument orders to within 5e-5, so the distance must also be
// symmetric. The third pair has hues on either side of 0 degrees, where the hue difference wraps.
TEST(ColourScience, Ciede2000ReproducesThePublishedPairs) {
    struct Pair {
        Lab first, second;
        double expected;
    };
    const std::vector<Pair> pairs{
        {{50, 2.6772, -79.7751}, {50, 0, -82.7485}, 2.0425},
        {{50, 0, 0}, {50, -1, 2}, 2.3669},
        {{50, 2.49, -0.001}, {50, -2.49, 0.0009}, 7.1792},  // hues on either side of 0 degrees
        {{50, 2.5, 0}, {73, 25, -18}, 27.1492},
        {{60.2574, -34.0099, 36.2677}, {60.4626, -34.1751, 39.4387}, 1.2644},
    };
    for (const auto& p : pairs) {
        EXPECT_NEAR(ciede2000(p.first, p.second), p.expected, 5e-5) << p.expected;
        EXPECT_NEAR(ciede2000(p.second, p.first), p.expected, 5e-5) << p.expected;
    }
    // Identical colours must give exactly zero. Two greys differ only in lightness, and that
    // distance must be exactly symmetric and positive.
    EXPECT_EQ(ciede2000({40, 10, -5}, {40, 10, -5}), 0);
    // achromatic colours differ in lightness only
    EXPECT_DOUBLE_EQ(ciede2000({30, 0, 0}, {40, 0, 0}), ciede2000({40, 0, 0}, {30, 0, 0}));
    EXPECT_GT(ciede2000({30, 0, 0}, {40, 0, 0}), 0);
}

// The exact sRGB of the black row matches that row at distance 0. White matches the white
// reference, along with its name, zero CMYK and the fixed note.
TEST(PantoneMatch, ExactColoursMatchTheirRowsAtDistanceZero) {
    const auto black = pantone_match_hex({0x2d, 0x29, 0x26});
    EXPECT_EQ(black.code, "PMS Black C");
    EXPECT_EQ(black.delta_e, 0);
    const auto white = pantone_match_hex({255, 255, 255});
    EXPECT_EQ(white.code, "PMS White Reference");
    EXPECT_EQ(white.name, "Opaque White");
    EXPECT_EQ(white.cmyk, (std::array<double, 4>{0, 0, 0, 0}));
    EXPECT_EQ(white.note, "Closest PMS Coated reference (approximate)");
}

// The colour is close to a row but not equal to it, so the distance is positive and already
// rounded to two decimals. The loop checks that no row is nearer than the reported match, allowing
// 0.005 for that rounding.
TEST(PantoneMatch, OtherColoursTakeTheNearestRowWithTwoDecimals) {
    const RGB near_magenta{0xd8, 0x01, 0x6d};
    const auto match = pantone_match_hex(near_magenta);
    EXPECT_EQ(match.code, "PMS Process Magenta C");
    EXPECT_GT(match.delta_e, 0);
    EXPECT_EQ(match.delta_e, std::round(match.delta_e * 100) / 100);
    const Lab lab = srgb_to_lab(near_magenta);
    for (const auto& row : pantone_table()) EXPECT_GE(ciede2000(lab, row.lab), match.delta_e - 0.005) << row.code;
}

// nlohmann's default json object sorts its keys, so members come out alphabetically. A NaN delta_e
// stays a number inside the value but dumps as null, because JSON has no NaN.
TEST(PantoneMatch, JsonMembersInKeyOrder) {
    const auto value = pantone_match_to_json_value(pantone_match_hex({255, 255, 255}));
    EXPECT_EQ(value.dump(), "{\"cmyk\":[0.0,0.0,0.0,0.0],\"code\":\"PMS White Reference\",\"delta_e\":0.0,"
                            "\"hex\":\"#ffffff\",\"name\":\"Opaque White\","
                            "\"note\":\"Closest PMS Coated reference (approximate)\"}");
    PantoneMatch broken;
    broken.delta_e = std::nan("");
    EXPECT_TRUE(pantone_match_to_json_value(broken)["delta_e"].is_number());
    EXPECT_NE(pantone_match_to_json_value(broken).dump().find("\"delta_e\":null"), std::string::npos);
}

// A closed axis-aligned rectangle of area w*h with a solid fill, used as the palette tests'
// weighted shape.
FabShape filled(double x, double y, double w, double h, RGB color) {
    FabShape shape;
    shape.path = {Move{{x, y}}, Line{{x + w, y}}, Line{{x + w, y + h}}, Line{{x, y + h}}, Close{}};
    shape.fill = FabFill{color};
    return shape;
}

// Dereferences each shape's fill, so every shape passed in must have one.
std::vector<RGB> fills(const ShapeList& shapes) {
    std::vector<RGB> out;
    for (const auto& s : shapes) out.push_back(s.fill->color);
    return out;
}

const RGB kRed{255, 0, 0}, kDarkRed{204, 0, 0}, kBlue{0, 0, 255};

// Red covers 10000 square units, while dark red and blue cover 100 each. With a limit of 3 or more
// nothing changes. With 2, red is kept as the heaviest and blue as the farther colour from it, so
// dark red is recoloured to red. A limit of 0 behaves like 1: only red is kept, and every fill and
// the blue stroke turn red.
TEST(PaletteReduction, KeepsTheHeaviestThenTheFarthestAndRecoloursTheRest) {
    const ShapeList three{filled(0, 0, 100, 100, kRed), filled(0, 0, 10, 10, kDarkRed), filled(0, 0, 10, 10, kBlue)};
    for (std::size_t limit : {3u, 4u}) {
        ShapeList shapes = three;
        pantone_reduce_palette(shapes, limit);
        EXPECT_EQ(fills(shapes), fills(three)) << limit;
    }
    ShapeList two = three;
    pantone_reduce_palette(two, 2);
    EXPECT_EQ(fills(two), (std::vector<RGB>{kRed, kRed, kBlue}));
    for (std::size_t limit : {0u, 1u}) {
        ShapeList one = three;
        FabStroke stroke;
        stroke.color = kBlue;
        one[2].stroke = stroke;
        pantone_reduce_palette(one, limit);
        EXPECT_EQ(fills(one), (std::vector<RGB>{kRed, kRed, kRed})) << limit;
        EXPECT_EQ(one[2].stroke->color, kRed) << limit;
    }
}

// A zero-area line weighs 1, so the 1.2-unit blue square is heavier and, with a limit of 1, the
// line is recoloured blue.
TEST(PaletteReduction, FlatShapesWeighOne) {
    FabShape line;
    line.path = {Move{{0, 5}}, Line{{100, 5}}};
    line.fill = FabFill{kRed};
    // 1.2 square units outweigh the line however long it is
    ShapeList shapes{line, filled(0, 0, 1.2, 1, kBlue)};
    pantone_reduce_palette(shapes, 1);
    EXPECT_EQ(fills(shapes), (std::vector<RGB>{kBlue, kBlue}));
}

}  // namespace
}  // namespace qv::fabrication
