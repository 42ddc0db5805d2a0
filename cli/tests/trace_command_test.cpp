#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/imaging/image_codec.h"
#include "run_process.h"

namespace {

using testing::StartsWith;

std::string twoColourPNG() {
    qv::RGBAImage image{std::vector<uint8_t>(48 * 32 * 4, 255), 48, 32};
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        if ((i / 4) % 48 < 24)
            image.pixels[i + 1] = image.pixels[i + 2] = 0;
    }
    const auto png = qv::ImageCodec::encodePNG(image);
    return {png.begin(), png.end()};
}

TEST(TraceCommand, TracesInProcessAndReportsTheRun) {
    ScratchFolder scratch;
    scratch.write("in.png", twoColourPNG());
    const auto result =
        runQuorvel({"trace", "in.png", "-o", "deep/out.svg", "--mode", " Facetor"}, scratch.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string svg = ScratchFolder::read(scratch / "deep/out.svg");
    EXPECT_THAT(svg, testing::HasSubstr("<svg"));
    EXPECT_THAT(result.out,
                StartsWith("Saved deep/out.svg (" + std::to_string(svg.size()) + " bytes) · mode=facetor"));
    EXPECT_THAT(result.out,
                testing::ContainsRegex(" · winner=[^ ]+ · SSIM=[0-9]\\.[0-9]{5} · EdgeIoU=[0-9]\\.[0-9]{5} · "
                                       "total=[0-9]+\\.[0-9]{2}s · peak=[0-9]+\\.[0-9]{2} GB\n$"));
    // Stage lines, then the one line break that closes the progress output.
    EXPECT_THAT(result.err, testing::MatchesRegex("(\\[[a-z]+\\] [^\n]*\n)*\n"));
}

TEST(TraceCommand, RefusesStepsAndOutputsThisBuildLacksBeforeReadingTheImage) {
    ScratchFolder scratch;
    struct Case {
        std::string output;
        std::vector<std::string> options;
        std::string message;
    };
    const Case cases[] = {
        {"out.svg",
         {"--weld"},
         "Error: --weld, --knockout and --expand-strokes are not available in this build yet.\n"},
        {"out.DXF", {}, "Error: dxf output is not available in this build yet; write .svg.\n"},
        {"out.eps", {"--width-in", "0"}, "Error: Invalid --width-in positive number\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"trace", "missing.png", "-o", c.output};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const auto result = runQuorvel(arguments, scratch.path());
        EXPECT_EQ(result.exitCode, 1) << c.message;
        EXPECT_EQ(result.err, c.message);
    }
}

TEST(TraceCommand, OutliningTheTracedDocumentKeepsItWhenItHoldsNoText) {
    ScratchFolder scratch;
    scratch.write("in.png", twoColourPNG());
    ASSERT_EQ(runQuorvel({"trace", "in.png", "-o", "plain.svg", "--mode", "facetor"}, scratch.path()).exitCode, 0);
    const auto result =
        runQuorvel({"trace", "in.png", "-o", "outlined.svg", "--mode", "facetor", "--outline-text"}, scratch.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ScratchFolder::read(scratch / "outlined.svg"), ScratchFolder::read(scratch / "plain.svg"));
}

TEST(TraceCommand, AMissingImageFailsWithoutOutput) {
    ScratchFolder scratch;
    const auto result =
        runQuorvel({"trace", "missing.png", "-o", "out.svg", "--mode", "facetor"}, scratch.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, testing::HasSubstr("Error: "));
    EXPECT_EQ(result.out, "");
    EXPECT_FALSE(std::filesystem::exists(scratch / "out.svg"));
}

}  // namespace
