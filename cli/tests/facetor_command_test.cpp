/*
 * Exercises the facetor subcommand on a striped PNG generated in memory. One test traces it into
 * folders that do not yet exist and checks the saved-size message against the real file size. The
 * other caps the file size through the shell so that the write fails, then checks that the earlier
 * output survives and that no extra file is left.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/imaging/image_codec.h"
#include "run_process.h"

namespace {

using testing::HasSubstr;

// Vertical stripes in several colours: enough shapes that the SVG runs to a few kilobytes.
std::string stripedPNG(int width, int height) {
    const uint8_t palette[][3] = {
        {230, 30, 30}, {30, 160, 60}, {20, 60, 220}, {250, 200, 20}, {120, 20, 160}};
    // Four bytes per pixel; the products are taken in size_t so large sizes do not overflow int.
    qv::RGBAImage image{std::vector<uint8_t>(size_t(width) * size_t(height) * 4), width, height};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Stripes 6 px wide and 10 px tall shift one colour per band. For example, x=13 and
            // y=25 give (2+2)%5 = 4, the fifth colour.
            const auto& color = palette[((x / 6) + (y / 10)) % 5];
            uint8_t* pixel = &image.pixels[(size_t(y) * size_t(width) + size_t(x)) * 4];
            pixel[0] = color[0];
            pixel[1] = color[1];
            pixel[2] = color[2];
            pixel[3] = 255;
        }
    }
    const auto png = qv::ImageCodec::encodePNG(image);
    return {png.begin(), png.end()};
}

TEST(FacetorCommand, TracesAnImageIntoANewFolderAndReportsTheBytesWritten) {
    ScratchFolder scratch;
    scratch.write("in.png", stripedPNG(60, 40));
    // The folder made/here does not exist yet, so the command must create it.
    const auto result = runQuorvel({"facetor", "in.png", "-o", "made/here/out.svg"}, scratch.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string svg = ScratchFolder::read(scratch / "made/here/out.svg");
    EXPECT_EQ(result.out, "Saved made/here/out.svg (" + std::to_string(svg.size()) +
                              " bytes) via native Ferrox Facetor\n");
    EXPECT_THAT(svg, HasSubstr("<svg"));
    EXPECT_THAT(svg, HasSubstr("width=\"60\""));
    // The first palette colour, 230,30,30, is written in hex as E6 1E 1E.
    EXPECT_THAT(svg, HasSubstr("fill=\"#E61E1E\""));
    EXPECT_EQ(result.err, "");
}

TEST(FacetorCommand, AWriteThatFailsKeepsTheEarlierOutput) {
    ScratchFolder scratch;
    scratch.write("in.png", stripedPNG(120, 80));
    scratch.write("out.svg", "<svg>earlier</svg>");
    // The shell's file-size limit (512-byte blocks) stops the write part way, as a full disk would.
    const auto result = runProcess(
        "/bin/sh", "sh",
        {"-c", "trap '' XFSZ; ulimit -f 2; exec \"$0\" facetor in.png -o out.svg", QUORVEL_EXECUTABLE},
        scratch.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, testing::StartsWith("Error: Could not write out.svg"));
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(ScratchFolder::read(scratch / "out.svg"), "<svg>earlier</svg>");
    // Only in.png and out.svg remain, so no temporary file is left behind.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()),
                            std::filesystem::directory_iterator()),
              2);
}

}  // namespace
