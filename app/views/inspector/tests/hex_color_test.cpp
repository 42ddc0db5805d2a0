// Colour text read into display colours and picked colours written back as text.

#include <cmath>

#include <QColor>
#include <gtest/gtest.h>

#include "app/views/inspector/hex_color.h"
#include "app/views/inspector/inspector_colors.h"

namespace qv::app {
namespace {

// Tests conversion both ways between colour text and colours: hex text parsed into unit-range sRGB
// channels, channels written back as lower-case six-digit text, and the same round trip through
// the toolkit's QColor helpers. Expected colours divide each 0–255 byte by 255, so parsed values
// compare exactly.
SRGBColor bytes(int red, int green, int blue) { return {red / 255.0, green / 255.0, blue / 255.0}; }

// A three-digit text doubles each digit, so "#abc" equals "#aabbcc"; case, the "#" and outer
// blanks leave the channels unchanged.
TEST(HexColorTest, AcceptedTextsGiveTheirChannels) {
    const struct {
        const char* text;
        SRGBColor expected;
    } cases[] = {
        {"#1A2B3C", bytes(26, 43, 60)},
        {"1a2b3c", bytes(26, 43, 60)},
        {" #1a2b3c\n", bytes(26, 43, 60)},
        {"#abc", bytes(0xaa, 0xbb, 0xcc)},
        {"#aabbcc", bytes(0xaa, 0xbb, 0xcc)},
        {"fff", bytes(255, 255, 255)},
        {"\t000000 ", bytes(0, 0, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(colorFromHex(c.text), c.expected);
    }
}

TEST(HexColorTest, OtherTextsGiveNoColour) {
    // Blanks are trimmed at the ends only; one "#" is optional; exactly 3 or 6 hex digits.
    for (const char* text : {"#12345678", "#1234", "##123456", "#12345g", "#", "", "# 123456", "12 34 56", "#12345",
                             "0x1234", "\xC3\xA9\xC3\xA9\xC3\xA9"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(colorFromHex(text).has_value());
    }
}

// Each channel is scaled by 255, rounded half away from zero and clamped to 0–255: in the last row
// 0.998 gives 254.49, so fe; 0.002 gives 0.51, so 01; and 0.5/255 gives exactly 0.5, so 01.
TEST(HexColorTest, ChannelsBecomeLowerCaseTextRoundedHalfAwayAndClamped) {
    const struct {
        SRGBColor color;
        const char* text;
    } cases[] = {
        {bytes(26, 43, 60), "#1a2b3c"},
        {{0.5, 0.5, 0.5}, "#808080"},  // 127.5 rounds away from zero
        {{1.2, 0.0, 1.0}, "#ff00ff"},
        {{-0.3, 1.0, 0.0}, "#00ff00"},
        {{0.998, 0.002, 0.5 / 255}, "#fe0101"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(hexString(c.color), c.text);
    }
    // A non-finite channel gives no text instead of a clamped one.
    EXPECT_FALSE(hexString({std::nan(""), 0, 0}).has_value());
    EXPECT_FALSE(hexString({0, INFINITY, 0}).has_value());
}

TEST(HexColorTest, EverySixDigitTextSurvivesTheRoundTripButForItsCase) {
    static constexpr char kDigits[] = "0123456789abcdef";
    // Each value yields three bytes: the value, its complement and value×7 mod 256. So value 1
    // gives "#01fe07", and every byte appears once in each position over the loop.
    for (int value = 0; value < 256; ++value) {
        const std::string text = {'#', kDigits[value >> 4], kDigits[value & 15], kDigits[(255 - value) >> 4],
                                  kDigits[(255 - value) & 15], kDigits[(value * 7 % 256) >> 4],
                                  kDigits[(value * 7 % 256) & 15]};
        std::string upper = text;
        for (char& c : upper) c = char(std::toupper(static_cast<unsigned char>(c)));
        // ASSERT stops at the first failing value instead of reporting up to 256.
        ASSERT_EQ(hexString(*colorFromHex(upper)), text);
        // Through the toolkit's colour too, as a colour well reports it.
        ASSERT_EQ(inspector::hexTextOf(*inspector::colorFromHexText(upper)), text);
    }
}

TEST(HexColorTest, APickedColourLosesItsOpacityAndKeepsItsRangeUntilTheText) {
    // Alpha is dropped; components outside 0–1 are clamped only when written, so 1.2 gives ff, 0.5
    // gives 80 (127.5 rounded up) and −0.2 gives 00.
    EXPECT_EQ(inspector::hexTextOf(QColor(255, 0, 0, 128)), "#ff0000");
    EXPECT_EQ(inspector::hexTextOf(QColor::fromRgbF(1.2f, 0.5f, -0.2f)), "#ff8000");
    // An invalid QColor gives no text.
    EXPECT_FALSE(inspector::hexTextOf(QColor()).has_value());
}

}  // namespace
}  // namespace qv::app
