/*
 * Tests the trace subcommand by running the built executable through runQuorvel inside a scratch
 * folder, then checking the exit code, the summary line on stdout, the progress lines on stderr
 * and the file written. Most cases trace a generated two-colour PNG. They cover SVG, DXF and EPS
 * chosen by extension, options rejected before any image is read, text outlining with and without
 * retyping, and a missing input image.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/imaging/image_codec.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"
#include "hello_lettering.h"
#include "run_process.h"

namespace {

using testing::StartsWith;

// Builds a 48x32 RGBA picture whose left 24 columns are red (green and blue zeroed) and whose
// right 24 stay white, so the tracer sees two flat regions. The PNG bytes come back as a string
// for ScratchFolder::write.
std::string twoColourPNG() {
    qv::RGBAImage image{std::vector<uint8_t>(48 * 32 * 4, 255), 48, 32};
    // Each pixel takes 4 bytes, so i / 4 is the pixel index and % 48 its column; for example, i =
    // 100 is pixel 25, column 25, which stays white.
    for (size_t i = 0; i < image.pixels.size(); i += 4) {
        if ((i / 4) % 48 < 24)
            image.pixels[i + 1] = image.pixels[i + 2] = 0;
    }
    const auto png = qv::ImageCodec::encodePNG(image);
    return {png.begin(), png.end()};
}

// The mode is given as " Facetor" but reported as mode=facetor, so the command must trim and
// lowercase it. The output sits in a folder "deep" that does not exist yet, and the test expects
// the file to be written there anyway.
TEST(TraceCommand, TracesInProcessAndReportsTheRun) {
    ScratchFolder scratch;
    scratch.write("in.png", twoColourPNG());
    const auto result =
        runQuorvel({"trace", "in.png", "-o", "deep/out.svg", "--mode", " Facetor"}, scratch.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string svg = ScratchFolder::read(scratch / "deep/out.svg");
    EXPECT_THAT(svg, testing::HasSubstr("<svg"));
    // The byte count in the summary must equal the size of the file actually written.
    EXPECT_THAT(result.out,
                StartsWith("Saved deep/out.svg (" + std::to_string(svg.size()) + " bytes) · mode=facetor"));
    // The summary must end with the winner, SSIM and EdgeIoU to five decimals, total seconds and
    // peak GB to two decimals, and a single newline.
    EXPECT_THAT(result.out,
                testing::ContainsRegex(" · winner=[^ ]+ · SSIM=[0-9]\\.[0-9]{5} · EdgeIoU=[0-9]\\.[0-9]{5} · "
                                       "total=[0-9]+\\.[0-9]{2}s · peak=[0-9]+\\.[0-9]{2} GB\n$"));
    // Stage lines, then the one line break that closes the progress output.
    EXPECT_THAT(result.err, testing::MatchesRegex("(\\[[a-z]+\\] [^\n]*\n)*\n"));
}

// Every case names an image that does not exist. Getting exit code 1 with the option's own
// message, not a read error, shows that output kind and width are checked first.
TEST(TraceCommand, RefusesOtherOutputKindsAndBadWidthsBeforeReadingTheImage) {
    ScratchFolder scratch;
    struct Case {
        std::string output;
        std::vector<std::string> options;
        std::string message;
    };
    const Case cases[] = {
        {"out.png", {}, "Error: Unsupported output extension '.png'. Expected .svg, .dxf, .eps or no extension (SVG).\n"},
        {"out.eps", {"--width-in", "0"}, "Error: Invalid --width-in positive number\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> arguments{"trace", "missing.png", "-o", c.output};
        // Extra options go after the output path.
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const auto result = runQuorvel(arguments, scratch.path());
        EXPECT_EQ(result.exitCode, 1) << c.message;
        EXPECT_EQ(result.err, c.message);
    }
}

// The upper-case ".DXF" shows that the extension decides the format regardless of case.
TEST(TraceCommand, WritesDXFAndEPSByTheExtensionInAnyCase) {
    ScratchFolder scratch;
    scratch.write("in.png", twoColourPNG());
    const auto dxf = runQuorvel({"trace", "in.png", "-o", "a.DXF", "--mode", "facetor", "--weld", "--dxf-version",
                                 "r2000", "--width-mm", "50"},
                                scratch.path());
    ASSERT_EQ(dxf.exitCode, 0) << dxf.err;
    EXPECT_THAT(dxf.out, StartsWith("Saved a.DXF (" + std::to_string(std::filesystem::file_size(scratch / "a.DXF")) +
                                    " bytes) · mode=facetor"));
    // Reads the DXF back with Python's ezdxf and prints its version code, its $INSUNITS header and
    // its model-space entity count. This needs /usr/bin/python3 with ezdxf installed.
    const auto read = runProcess("/usr/bin/python3", "python3",
                                 {"-c",
                                  "import ezdxf,sys; d=ezdxf.readfile(sys.argv[1]); "
                                  "print(d.dxfversion, d.header['$INSUNITS'], len(d.modelspace()))",
                                  (scratch / "a.DXF").string()},
                                 scratch.path());
    ASSERT_EQ(read.exitCode, 0) << read.err;
    // AC1015 is the R2000 version code and $INSUNITS 4 means millimetres, matching --dxf-version
    // r2000 and --width-mm. The model space must hold at least one entity.
    EXPECT_THAT(read.out, testing::MatchesRegex("AC1015 4 [1-9][0-9]*\n"));

    // With --cmyk, the colours in the EPS must be set through setcmykcolor.
    const auto eps = runQuorvel({"trace", "in.png", "-o", "b.eps", "--mode", "facetor", "--cmyk"}, scratch.path());
    ASSERT_EQ(eps.exitCode, 0) << eps.err;
    const std::string text = ScratchFolder::read(scratch / "b.eps");
    EXPECT_THAT(text, StartsWith("%!PS-Adobe-3.0 EPSF-3.0"));
    EXPECT_THAT(text, testing::HasSubstr("setcmykcolor"));
}

// The two-colour picture has no lettering, so --outline-text must leave the SVG byte-for-byte
// equal to the plain run.
TEST(TraceCommand, OutliningTheTracedDocumentKeepsItWhenItHoldsNoText) {
    ScratchFolder scratch;
    scratch.write("in.png", twoColourPNG());
    ASSERT_EQ(runQuorvel({"trace", "in.png", "-o", "plain.svg", "--mode", "facetor"}, scratch.path()).exitCode, 0);
    const auto result =
        runQuorvel({"trace", "in.png", "-o", "outlined.svg", "--mode", "facetor", "--outline-text"}, scratch.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(ScratchFolder::read(scratch / "outlined.svg"), ScratchFolder::read(scratch / "plain.svg"));
}

// --retype turns the lettering in helloPNG into a live text element. Adding --outline-text must
// then leave no text element behind, while the id retype-text-0 survives on what replaces it.
TEST(TraceCommand, OutliningFollowsRetypingSoTheRetypedTextBecomesPaths) {
    ScratchFolder scratch;
    scratch.write("hello.png", helloPNG());
    const auto retyped = runQuorvel({"trace", "hello.png", "-o", "live.svg", "--mode", "facetor", "--retype"},
                                    scratch.path());
    ASSERT_EQ(retyped.exitCode, 0) << retyped.err;
    EXPECT_THAT(ScratchFolder::read(scratch / "live.svg"), testing::ContainsRegex("<text [^>]*>HELLO</text>"));

    const auto outlined = runQuorvel(
        {"trace", "hello.png", "-o", "outlined.svg", "--mode", "facetor", "--retype", "--outline-text"}, scratch.path());
    ASSERT_EQ(outlined.exitCode, 0) << outlined.err;
    const std::string svg = ScratchFolder::read(scratch / "outlined.svg");
    EXPECT_EQ(svg.find("<text"), std::string::npos) << svg;
    EXPECT_THAT(svg, testing::HasSubstr("id=\"retype-text-0\""));
}

// A missing input ends with exit code 1 and an error on stderr. Nothing is printed to stdout and
// no output file is created.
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
