#include <gtest/gtest.h>

#include "base/imaging/image_codec.h"
#include "samples/emoji_drawing.h"

namespace qv {
namespace {

TEST(SampleImage, BundledFileIsWhatTheDrawingProgramMakes) {
    const RGBAImage bundled =
        ImageCodec::loadStraightRGBA(std::filesystem::path(QV_SOURCE_DIR) / "samples/sample.png");
    const RGBAImage drawn = samples::drawSmilingFace(160);
    ASSERT_EQ(bundled.width, 160);
    ASSERT_EQ(bundled.height, 160);
    // Drawn pixels go through the same premultiplied round trip as every decoded file.
    RGBAImage expected{ImageCodec::premultiply(drawn), 160, 160};
    ImageCodec::unpremultiplyInPlace(expected.pixels, 160 * 160);
    EXPECT_EQ(bundled, expected);

    auto alphaAt = [&](int x, int y) { return bundled.pixels[(y * 160 + x) * 4 + 3]; };
    EXPECT_EQ(alphaAt(0, 0), 0);
    EXPECT_EQ(alphaAt(159, 159), 0);
    EXPECT_EQ(alphaAt(80, 20), 255);
    int partial = 0;
    for (int x = 0; x < 160; ++x) partial += alphaAt(x, 80) > 0 && alphaAt(x, 80) < 255;
    EXPECT_GE(partial, 2);  // anti-aliased rim on both sides
}

}  // namespace
}  // namespace qv
