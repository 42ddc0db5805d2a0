/*
 * Checks Base64 encoding against known padded outputs, round trips over several tail lengths, and
 * both decoding modes. The default mode also takes the URL-safe alphabet and missing padding. The
 * strict mode takes only padded groups of the standard alphabet. Each rejected input is printed
 * when its check fails.
 */
#include <gtest/gtest.h>

#include <string>

#include "base/encoding/base64.h"

namespace qv {
namespace {

// Test strings as byte vectors, the form that encode takes and decode returns.
std::vector<std::uint8_t> bytes(const std::string& s) { return {s.begin(), s.end()}; }

TEST(Base64Test, EncodesStandardAlphabetWithPadding) {
    EXPECT_EQ(Base64::encode(bytes("")), "");
    EXPECT_EQ(Base64::encode(bytes("f")), "Zg==");
    EXPECT_EQ(Base64::encode(bytes("fo")), "Zm8=");
    EXPECT_EQ(Base64::encode(bytes("foo")), "Zm9v");
    // These three bytes encode to the two alphabet characters that are neither letters nor digits,
    // so '+' and '/' are both checked.
    EXPECT_EQ(Base64::encode({0xfb, 0xff, 0xfe}), "+//+");
}

TEST(Base64Test, DecodeInvertsEncodeForEveryTailLength) {
    std::vector<std::uint8_t> data;
    // Lengths 0 to 7 hit each remainder modulo 3 more than once, so inputs with no padding, one
    // '=' and two '=' all round-trip.
    for (int n = 0; n < 8; ++n) {
        const auto decoded = Base64::decode(Base64::encode(data));
        ASSERT_TRUE(decoded) << n;
        EXPECT_EQ(*decoded, data) << n;
        data.push_back(static_cast<std::uint8_t>(0xff - n * 37));
    }
}

TEST(Base64Test, DecodeAcceptsUrlSafeAlphabetAndMissingPadding) {
    EXPECT_EQ(Base64::decode("-__-"), Base64::decode("+//+"));
    EXPECT_EQ(Base64::decode("Zm8"), std::optional(bytes("fo")));
}

TEST(Base64Test, DecodeRejectsForeignCharactersAndDataAfterPadding) {
    for (const char* bad : {"SG=Vs", "S*", "SGVs bG8", "Zg==\n"}) EXPECT_FALSE(Base64::decode(bad)) << bad;
}

TEST(Base64Test, StrictDecodeTakesOnlyPaddedStandardGroups) {
    const auto strict = Base64::Strictness::strict;
    EXPECT_EQ(Base64::decode("Zm8=", strict), std::optional(bytes("fo")));
    EXPECT_EQ(Base64::decode("Zg==", strict), std::optional(bytes("f")));
    EXPECT_EQ(Base64::decode("+//+", strict), std::optional(std::vector<std::uint8_t>{0xfb, 0xff, 0xfe}));
    EXPECT_EQ(Base64::decode("", strict), std::optional(std::vector<std::uint8_t>{}));
    // Missing, short or extra padding, the URL-safe alphabet, padding in the middle, a group after
    // a padded one, a space, a newline and a data-URL prefix all fail in strict mode.
    for (const char* bad : {"Zm8", "Zg=", "Zg===", "-__-", "Z=g=", "Zm8=Zm8=", "Zm 8=", "Zm8=\n",
                            "data:image/png;base64,Zm8="})
        EXPECT_FALSE(Base64::decode(bad, strict)) << bad;
}

}  // namespace
}  // namespace qv
