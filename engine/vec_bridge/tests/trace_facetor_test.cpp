// traceFacetor through the real library and engine.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace {

namespace Bridge = qv::FerroxVecBridge;

// Builds pixels × 4 bytes of one colour with alpha 255, in RGBA order.
std::vector<uint8_t> opaque(size_t pixels, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgba;
    for (size_t i = 0; i < pixels; ++i) rgba.insert(rgba.end(), {r, g, b, 255});
    return rgba;
}

TEST(TraceFacetor, ReturnsTheLibrarysSvgText) {
    // The image is a 12 × 8 near-white picture. Only the red byte is lowered to 10 over columns 3
    // to 8 and rows 2 to 5.
    std::vector<uint8_t> rgba = opaque(12 * 8, 250, 250, 250);
    for (size_t y = 2; y < 6; ++y)
        for (size_t x = 3; x < 9; ++x) rgba[(y * 12 + x) * 4] = 10;
    // The result must start with an XML declaration, which is what rfind at position 0 tests. Its
    // root must be sized to the image and carry a matching viewBox.
    const std::string svg = Bridge::traceFacetor(rgba, 12, 8, 0, 8, 16, -1);
    EXPECT_EQ(svg.rfind("<?xml", 0), 0u);
    EXPECT_NE(svg.find(" width=\"12\" height=\"8\" viewBox=\"0 0 12 8\">"), std::string::npos);
}

TEST(TraceFacetor, SaturatesTuningValuesBeyondThirtyTwoBits) {
    const std::vector<uint8_t> rgba = opaque(4 * 4, 90, 20, 200);
    // The expected call shows that 2^40 acts as INT32_MAX, -2^40 as 1, 2^35 as 255 and -7 as -1.
    // Each value is therefore brought into its own range, not only into 32 bits.
    EXPECT_EQ(Bridge::traceFacetor(rgba, 4, 4, int64_t{1} << 40, -(int64_t{1} << 40), int64_t{1} << 35, -7),
              Bridge::traceFacetor(rgba, 4, 4, INT32_MAX, 1, 255, -1));
}

TEST(TraceFacetor, CarriesTheLibrarysFailureText) {
    // Every key-colour candidate present plus one transparent pixel: the engine finds no key.
    std::vector<uint8_t> rgba;
    // These are the six candidate key colours, each present as an opaque pixel.
    for (const auto& [r, g, b] : {std::array<int, 3>{255, 0, 0},
                                  {0, 255, 0},
                                  {0, 0, 255},
                                  {255, 255, 0},
                                  {0, 255, 255},
                                  {255, 0, 255}})
        rgba.insert(rgba.end(), {uint8_t(r), uint8_t(g), uint8_t(b), 255});
    // Steps of 37 from 0 to 222 give 7 values per channel, so this adds 343 more opaque colours.
    for (int r = 0; r <= 222; r += 37)
        for (int g = 0; g <= 222; g += 37)
            for (int b = 0; b <= 222; b += 37)
                rgba.insert(rgba.end(), {uint8_t(r), uint8_t(g), uint8_t(b), 255});
    // The image must contain a transparent pixel, so the engine needs a key colour.
    rgba.insert(rgba.end(), {0, 0, 0, 0});
    // The image is one pixel wide, so the height equals the pixel count: 6 + 343 + 1 = 350.
    const int64_t height = static_cast<int64_t>(rgba.size() / 4);
    try {
        Bridge::traceFacetor(rgba, 1, height, 4, 6, 16, 2);
        FAIL() << "expected a library failure";
    } catch (const qv::FerroxVecError& error) {
        EXPECT_EQ(error.kind(), qv::FerroxVecError::Kind::ferroxFailure);
        EXPECT_EQ(error.errorDescription(),
                  "Ferrox vector engine error (1): Facetor trace failed: unable to find an unused color in "
                  "image to use as key");
    }
}

}  // namespace
