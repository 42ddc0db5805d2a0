// renderSVGRGBA through the real library and renderer.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace {

namespace Bridge = qv::FerroxVecBridge;

// The width of 10.2 is expected to come back as 11 pixels when the render takes the document's own
// size. The document draws only a 2 × 2 blue square at the origin.
const std::string kDocument =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="10.2" height="5"><rect x="0" y="0" width="2" height="2" fill="#00f"/></svg>)";

// Returns true when every alpha byte from row skipFirstRows onward equals alpha, and also when
// that range is empty.
bool everyAlphaIs(const qv::RenderedRGBA& image, uint8_t alpha, size_t skipFirstRows) {
    // The start index is the alpha byte (offset 3) of the first pixel in row skipFirstRows, and
    // each step of 4 moves one pixel. For example, width 11 and skip 3 start at byte 135.
    for (size_t i = skipFirstRows * image.width * 4 + 3; i < image.pixels.size(); i += 4)
        if (image.pixels[i] != alpha)
            return false;
    return true;
}

// Passing zero for both sides selects the document's size, with the fractional width rounded up
// from 10.2 to 11.
TEST(RenderSVGRGBA, ZeroSidesTakeTheDocumentsSizeAndPixelsAreCopiedWhole) {
    const qv::RenderedRGBA image = Bridge::renderSVGRGBA(kDocument, 0, 0, std::nullopt, false);
    EXPECT_EQ(image.width, 11);
    EXPECT_EQ(image.height, 5);
    ASSERT_EQ(image.pixels.size(), size_t{11 * 5 * 4});
    // Byte 2 is the blue channel of pixel (0, 0).
    EXPECT_EQ(image.pixels[2], 255);  // the blue square at the origin
    EXPECT_EQ(image.pixels[3], 255);
    // Rows 0 to 2 are skipped, so only rows 3 and 4 are checked, and they must be fully
    // transparent.
    EXPECT_TRUE(everyAlphaIs(image, 0, 3));  // nothing drawn below it
}

TEST(RenderSVGRGBA, BackgroundCrossesAsTextWhenGivenAndAsNullWhenAbsent) {
    // At 8 × 4, an empty background string and an absent one (std::nullopt) both leave rows 2 and
    // 3 transparent.
    EXPECT_TRUE(everyAlphaIs(Bridge::renderSVGRGBA(kDocument, 8, 4, std::string(), false), 0, 2));
    EXPECT_TRUE(everyAlphaIs(Bridge::renderSVGRGBA(kDocument, 8, 4, std::nullopt, true), 0, 2));
    // Spaces around the colour are accepted, and a white background makes every pixel opaque from
    // row 0.
    EXPECT_TRUE(everyAlphaIs(Bridge::renderSVGRGBA(kDocument, 8, 4, std::string(" #fff "), false), 255, 0));
}

TEST(RenderSVGRGBA, CarriesTheLibrarysFailureText) {
    try {
        // A four-digit hex colour is refused by the library. The description carries its status
        // (1) and its own message.
        Bridge::renderSVGRGBA(kDocument, 8, 4, std::string("#ffff"), false);
        FAIL() << "expected a library failure";
    } catch (const qv::FerroxVecError& error) {
        EXPECT_EQ(error.kind(), qv::FerroxVecError::Kind::ferroxFailure);
        EXPECT_EQ(error.errorDescription(),
                  "Ferrox vector engine error (1): Unsupported background hex color: #ffff");
    }
}

}  // namespace

TEST(RenderSVGPDF, PagesComeBackWholeAndRefusalsAsErrors) {
    const std::vector<uint8_t> pdf = Bridge::renderSVGPDF(kDocument, 64, 32);
    // The check is on size only, plus the PDF header and the trailer with its final newline.
    ASSERT_GT(pdf.size(), 100u);
    EXPECT_EQ(std::string(pdf.begin(), pdf.begin() + 5), "%PDF-");
    EXPECT_EQ(std::string(pdf.end() - 6, pdf.end()), "%%EOF\n");

    // A zero width, a negative height and a width of 2^33 must each be refused as invalidInput, a
    // different kind from the library's own failures.
    for (const auto& [width, height] : {std::pair<int64_t, int64_t>{0, 10}, {10, -1}, {int64_t{1} << 33, 10}}) {
        try {
            Bridge::renderSVGPDF(kDocument, width, height);
            ADD_FAILURE() << "no refusal for " << width << "x" << height;
        } catch (const qv::FerroxVecError& error) {
            EXPECT_EQ(error.kind(), qv::FerroxVecError::Kind::invalidInput);
        }
    }
    try {
        // Truncated markup reaches the library and fails there, so the error kind is ferroxFailure
        // and the message keeps the parser's prefix.
        Bridge::renderSVGPDF("<svg", 64, 64);
        FAIL() << "expected a library failure";
    } catch (const qv::FerroxVecError& error) {
        EXPECT_EQ(error.kind(), qv::FerroxVecError::Kind::ferroxFailure);
        EXPECT_TRUE(error.message().starts_with("SVG parse failed: ")) << error.message();
    }
}
