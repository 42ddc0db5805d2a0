/*
 * Checks buildTimelapseGIF from outside: the frame size is read back from the encoded GIF's
 * header, the frame count, loop and delay from gifsicle's report, and each refusal from the text
 * of the ImageCodecError it throws.
 */
#include <gtest/gtest.h>

#include "engine/export/native_exporters.h"
#include "engine/export/tests/export_test_support.h"
#include "base/imaging/image_codec.h"

namespace qv {
namespace {

const std::string kFrame = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10">)"
                           R"(<rect width="5" height="5" fill="#204080"/></svg>)";

// The logical screen of a GIF: its frames' size.
std::pair<int, int> screenOf(const std::vector<std::uint8_t>& gif) {
    // A GIF starts with six signature bytes followed by the little-endian screen width and height,
    // so bytes 6-7 and 8-9 hold them.
    return {gif.at(6) | gif.at(7) << 8, gif.at(8) | gif.at(9) << 8};
}

// Returns the refusal's text, or "no error" when the call succeeds, so each refusal is compared as
// one whole string; every refusal must be of the encodingFailed kind.
std::string messageOf(const std::vector<std::string>& frames, std::int64_t w, std::int64_t h, std::int64_t maxDim) {
    try {
        NativeExporters::buildTimelapseGIF(frames, w, h, maxDim, 0.1);
    } catch (const ImageCodecError& error) {
        EXPECT_EQ(error.kind, ImageCodecError::Kind::encodingFailed);
        return error.what();
    }
    return "no error";
}

TEST(TimelapseGIFTest, FramesTakeTheSourceScaledToTheLongestSide) {
    struct Case {
        std::int64_t width, height, maxDim;
        std::pair<int, int> frame;
    };
    // The longest side is scaled to maxDim and each side rounded, then raised to 32: 2000 x 10 at
    // 400 scales by 0.2 to 400 x 2, and the 2 becomes 32.
    const std::vector<Case> cases = {
        {1000, 500, 400, {400, 200}},  // reduced
        {100, 50, 400, {400, 200}},    // enlarged
        {2000, 10, 400, {400, 32}},    // the short side is raised to 32
        {0, 0, 400, {32, 32}},         // no size: the scale is maxDim, both sides 32
        {201, 400, 200, {100, 200}},   // 100.5 rounds to even
        {203, 400, 200, {102, 200}},   // 101.5 rounds to even
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.height) + " at " + std::to_string(c.maxDim));
        EXPECT_EQ(screenOf(NativeExporters::buildTimelapseGIF({kFrame}, c.width, c.height, c.maxDim, 0.1)), c.frame);
    }
}

TEST(TimelapseGIFTest, FramesThatDoNotRenderAreLeftOut) {
    if (!export_test::toolAvailable("gifsicle")) GTEST_SKIP() << "gifsicle is not installed";
    // Keeps kFrame up to 12 characters past "<rect", which cuts that element short so the frame
    // fails to render; three of the five frames remain.
    const std::string cut = kFrame.substr(0, kFrame.find("<rect") + 12);
    const auto gif = NativeExporters::buildTimelapseGIF({kFrame, cut, kFrame, cut, kFrame}, 64, 64, 64, 0.5);
    export_test::ScratchFolder folder;
    const auto info = export_test::runTool("gifsicle -I " + folder.write("t.gif", gif).string());
    ASSERT_EQ(info.exitCode, 0) << info.output;
    for (const char* fact : {"3 images", "loop forever", "delay 0.50s"})
        EXPECT_NE(info.output.find(fact), std::string::npos) << fact << " in " << info.output;
    // Transparent areas are painted white, so no frame needs a transparent colour.
    EXPECT_EQ(info.output.find("transparent"), std::string::npos) << info.output;
}

TEST(TimelapseGIFTest, RefusesNoFramesNoRenderableFrameAndOversizedAnimations) {
    EXPECT_EQ(messageOf({}, 10, 10, 64), "No SVG frames provided for timelapse export.");
    EXPECT_EQ(messageOf({"<svg", "not svg at all"}, 10, 10, 64), "Failed to render any valid timelapse frames.");
    // 1000 x 500 at 5000 scales to 5000 x 2500, and 5000 passes the 4096 side limit before memory
    // is counted.
    EXPECT_EQ(messageOf({kFrame}, 1000, 500, 5000), "Timelapse frames may be at most 4096 pixels a side.");
    // Nine frames of 4096 x 4096 would hold 576 MiB of pixels.
    EXPECT_EQ(messageOf(std::vector<std::string>(9, kFrame), 4096, 4096, 4096),
              "Timelapse too large: 9 frames of 4096 x 4096 pixels pass the 512 MiB its frames may hold.");
}

}  // namespace
}  // namespace qv
