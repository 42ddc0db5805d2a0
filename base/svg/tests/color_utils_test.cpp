/*
 * Checks ColorUtils against tables of inputs and expected results: view box parsing with its 1024
 * square fallback, hex normalisation, conversion between hex and components, solid colour parsing
 * and the named colour table. Each failing case streams its input, so the report shows which entry
 * broke.
 */
#include "base/svg/color_utils.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

// The root text must parse, since no error is handled here.
ViewBox viewBoxOf(const std::string& rootText) {
    XMLDocument doc = XMLDocument::parse(rootText);
    return ColorUtils::parseViewBox(doc.root());
}

TEST(ColorUtils, ParseViewBox) {
    // The fallback is expected whenever there is no view box, a wrong number of values, a width or
    // height that is not positive, or a number that is not a plain finite decimal.
    const ViewBox fallback{0, 0, 1024, 1024};
    struct Case {
        const char* root;
        ViewBox expected;
    } cases[] = {
        {"<svg viewBox='0,0,100,50'/>", {0, 0, 100, 50}},
        {"<svg viewBox='  10   20\t300\n400  '/>", {10, 20, 300, 400}},
        {"<svg viewBox='0 0 100 px 50'/>", {0, 0, 100, 50}},
        // Plain decimals only, split at any Unicode white space.
        {"<svg viewBox='0 0 1e2 0x10'/>", fallback},
        {"<svg viewBox='0\u00a00\u3000100 50'/>", {0, 0, 100, 50}},
        {"<svg viewBox='0 0 100'/>", fallback},
        {"<svg viewBox='0 0 -5 10'/>", fallback},
        {"<svg viewBox='0 0 10 0'/>", fallback},
        {"<svg width='10' height='10'/>", fallback},
        // Non-finite numbers never make a usable view box.
        {"<svg viewBox='0 0 inf 10'/>", fallback},
        {"<svg viewBox='nan 0 10 10'/>", fallback},
        {"<svg viewBox='0 0 10 1e999'/>", fallback},
    };
    for (const Case& c : cases) EXPECT_EQ(viewBoxOf(c.root), c.expected) << c.root;
}

TEST(ColorUtils, NormalizeHex) {
    // Three-digit forms expand and letters are lowercased. Surrounding whitespace is trimmed,
    // including a UTF-8 no-break space, but a space after '#' is rejected.
    EXPECT_EQ(ColorUtils::normalizeHex(" #AbC \n"), "#aabbcc");
    EXPECT_EQ(ColorUtils::normalizeHex("#AABBCC"), "#aabbcc");
    EXPECT_EQ(ColorUtils::normalizeHex("\xC2\xA0#fff"), "#ffffff");
    for (const char* bad : {"#abcd", "abc", "red", "", "  ", "#ggg", "# abc"}) {
        EXPECT_EQ(ColorUtils::normalizeHex(bad), std::nullopt) << bad;
    }
    EXPECT_EQ(ColorUtils::normalizeHex(std::nullopt), std::nullopt);
}

TEST(ColorUtils, HexAndComponents) {
    EXPECT_EQ(ColorUtils::hexToRGB("#ff8000"), (RGB{255, 128, 0}));
    EXPECT_EQ(ColorUtils::hexToRGB("ff8000"), (RGB{255, 128, 0}));
    // Anything but six hex digits, with or without '#', yields black. rgbToHex clamps each channel
    // to 0..255, so 300 becomes "ff" and -5 becomes "00".
    EXPECT_EQ(ColorUtils::hexToRGB("#abc"), (RGB{0, 0, 0}));
    EXPECT_EQ(ColorUtils::hexToRGB("#-12345"), (RGB{0, 0, 0}));
    EXPECT_EQ(ColorUtils::rgbToHex(300, -5, 16), "#ff0010");
}

// Components are clamped and alpha is dropped. A percentage scales 255 and rounds, so 10% gives
// 25.5 and then 26. Paint servers, currentColor, none and transparent have no solid colour.
TEST(ColorUtils, ParseSolidColor) {
    struct Case {
        const char* text;
        std::optional<RGB> expected;
    } cases[] = {
        {"Red", RGB{255, 0, 0}},
        {" #0F0 ", RGB{0, 255, 0}},
        {"RGB(300, 20, 10)", RGB{255, 20, 10}},
        {"rgba(0,0,0,0)", RGB{0, 0, 0}},
        {"rgb( 1 , 2 , 3 , 0.5 )", RGB{1, 2, 3}},
        {"rebeccapurple", RGB{0x66, 0x33, 0x99}},
        {"grey", RGB{128, 128, 128}},
        // Every form the renderer paints with, alpha left aside.
        {"rgb(10%,0,0)", RGB{26, 0, 0}},
        {"rgb(0%,100%,0%)", RGB{0, 255, 0}},
        {"hsl(120,100%,50%)", RGB{0, 255, 0}},
        {"HSLA(0, 100%, 50%, 0.5)", RGB{255, 0, 0}},
        {"#0f08", RGB{0, 255, 0}},
        {"#0000ff80", RGB{0, 0, 255}},
        {"rgb(1 2 3)", RGB{1, 2, 3}},
        {"rgb(1 2 3 / 50%)", RGB{1, 2, 3}},
        {"rgb(1,2)", std::nullopt},
        {"#12345", std::nullopt},
        {"url(#g)", std::nullopt},
        {"currentColor", std::nullopt},
        {"none", std::nullopt},
        {"transparent", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ColorUtils::parseSolidColor(c.text), c.expected) << c.text;
    EXPECT_EQ(ColorUtils::parseSolidColor(std::nullopt), std::nullopt);
}

TEST(ColorUtils, NamedColourTable) {
    // The table lists 148 names, excluding transparent, and spelling variants such as "grey" and
    // "gray" map to the same colour.
    const auto& table = ColorUtils::cssNamedColors();
    EXPECT_EQ(table.size(), 148u);
    EXPECT_EQ(table.count("transparent"), 0u);
    EXPECT_EQ(table.at("darkslategray"), table.at("darkslategrey"));
    EXPECT_EQ(table.at("lightgoldenrodyellow"), (RGB{0xfa, 0xfa, 0xd2}));
}

} // namespace
} // namespace qv
