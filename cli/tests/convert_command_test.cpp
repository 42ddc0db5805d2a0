/*
 * Runs the quorvel executable's convert command on a drawn 200 x 100 PNG and checks what the user
 * sees. That covers the one-line summary on stdout, the kind of file written (judged by its
 * leading bytes or by outside readers such as rsvg-convert, pdfinfo, gs, ezdxf and unzip),
 * refusals that leave nothing behind, and the effect of presets. The fixture's SetUp writes in.png
 * into a fresh ScratchFolder for each test. The convert helper pins facetor mode and --no-daemon,
 * so winner=facetor and daemon=no are fixed whether or not a bridge is running.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include <nlohmann/json.hpp>

#include "base/imaging/image_codec.h"
#include "run_process.h"

namespace {

using testing::ContainsRegex;
using testing::HasSubstr;
using testing::MatchesRegex;
using testing::Not;

// 200 x 100: a blue field with a red block and a green bar, as a logo would be drawn.
std::string drawnPNG() {
    // Every byte starts at 255, so alpha stays opaque; the loop rewrites only the three colour
    // channels.
    qv::RGBAImage image{std::vector<uint8_t>(200 * 100 * 4, 255), 200, 100};
    for (int y = 0; y < 100; ++y) {
        for (int x = 0; x < 200; ++x) {
            uint8_t* p = &image.pixels[(y * 200 + x) * 4];
            // The red block covers 60 x 60 pixels from (30,20) and the green bar covers 70 x 20
            // from (110,40); every other pixel gets the blue (30,60,200).
            const bool block = x >= 30 && x < 90 && y >= 20 && y < 80;
            const bool bar = x >= 110 && x < 180 && y >= 40 && y < 60;
            p[0] = block ? 220 : bar ? 20 : 30;
            p[1] = block ? 30 : bar ? 180 : 60;
            p[2] = block ? 40 : bar ? 60 : 200;
        }
    }
    const auto png = qv::ImageCodec::encodePNG(image);
    return {png.begin(), png.end()};
}

ProcessResult convert(const ScratchFolder& scratch, const std::string& output,
                      const std::vector<std::string>& options = {}) {
    // Caller options are appended after these, so a later flag in options overrides an earlier one
    // here, following the last-flag-wins rule.
    std::vector<std::string> arguments{"convert", "in.png", "-o", output, "--mode", "facetor", "--no-daemon"};
    arguments.insert(arguments.end(), options.begin(), options.end());
    return runQuorvel(arguments, scratch.path());
}

ProcessResult runReader(const ScratchFolder& scratch, const std::string& program,
                        const std::vector<std::string>& arguments) {
    return runProcess(program, program, arguments, scratch.path());
}

// Builds a regex that must match the whole of stdout. The byte count is read from the written
// file, so the printed size must equal the size on disk. SSIM must print as 0 followed by five
// decimals, EdgeIoU as 0 or 1 followed by five decimals, and the total as seconds with two
// decimals.
std::string summaryPattern(const ScratchFolder& scratch, const std::string& output) {
    const auto bytes = std::filesystem::file_size(scratch / output);
    std::string path = (scratch / output).string();
    std::string escaped;
    for (char c : path) {
        // The path is embedded literally, so any regex metacharacter in the scratch path is
        // escaped with a backslash first.
        if (std::string_view(".+*?()[]{}|^$\\").find(c) != std::string_view::npos) escaped += '\\';
        escaped += c;
    }
    return "Saved " + escaped + " \\(" + std::to_string(bytes) +
           " bytes\\) · winner=facetor · daemon=no · SSIM=0\\.[0-9]{5} · EdgeIoU=[01]\\.[0-9]{5} · "
           "total=[0-9]+\\.[0-9]{2}s\n";
}

// Returns -1 when no SSIM is printed, which makes the comparisons that use it fail. atof stops at
// the first character that is not part of a number, so "SSIM=0.91234 · ..." yields 0.91234.
double printedSSIM(const std::string& summary) {
    const auto at = summary.find("SSIM=");
    return at == std::string::npos ? -1 : std::atof(summary.c_str() + at + 5);
}

class ConvertCommand : public testing::Test {
  protected:
    void SetUp() override { scratch.write("in.png", drawnPNG()); }
    ScratchFolder scratch;
};

// Each case's reader must exit 0, and its stdout must contain the expected pattern; an empty
// pattern matches anything, so for rsvg-convert and gs only the exit code counts. The PNG is
// expected at twice the input size (400 x 200), the PDF page at one point per pixel, and the DXF
// as AC1009, ezdxf's name for R12, the default version. "out/x.svg" also requires the missing
// folder to be created.
TEST_F(ConvertCommand, EveryOutputKindPassesItsReader) {
    struct Case {
        std::string output;
        std::string program;
        std::vector<std::string> arguments;  // the output's path is appended
        std::string expected;                // a pattern found in the reader's output
    };
    const std::string dxfVersion = "import ezdxf,sys; print(ezdxf.readfile(sys.argv[1]).dxfversion)";
    const Case cases[] = {
        {"out/x.svg", "/usr/bin/rsvg-convert", {"-o", "rendered.png"}, ""},
        {"x.png", "/usr/bin/file", {"-b"}, "PNG image data, 400 x 200"},
        {"x.pdf", "/usr/bin/pdfinfo", {}, "Page size: +200 x 100 pts\n"},
        {"x.eps", "/usr/bin/gs", {"-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=nullpage"}, ""},
        {"x.dxf", "/usr/bin/python3", {"-c", dxfVersion}, "AC1009"},
        {"x.zip", "/usr/bin/unzip", {"-t"}, "No errors detected"},
    };
    for (const Case& c : cases) {
        // SCOPED_TRACE labels every failure inside this iteration with the output name.
        SCOPED_TRACE(c.output);
        const auto result = convert(scratch, c.output);
        ASSERT_EQ(result.exitCode, 0) << result.err;
        EXPECT_THAT(result.out, MatchesRegex(summaryPattern(scratch, c.output)));
        std::vector<std::string> arguments = c.arguments;
        arguments.push_back((scratch / c.output).string());
        const auto read = runReader(scratch, c.program, arguments);
        EXPECT_EQ(read.exitCode, 0) << read.out << read.err;
        EXPECT_THAT(read.out, ContainsRegex(c.expected));
    }
}

// The output kind comes from the extension, compared case-insensitively. No extension gives SVG,
// .cutsvg gives SVG without an XML declaration, .sep gives a zip (PK signature), "x.Png@2x" is
// still expected to give a PNG, and DXF opens with group code 0 and CRLF line ends.
TEST_F(ConvertCommand, TheExtensionChoosesTheKindThroughTheFormatNames) {
    struct Case {
        std::string output;
        std::string startsWith;
    };
    const Case cases[] = {
        {"result.SVG", "<?xml"},    {"noextension", "<?xml"}, {"x.cutsvg", "<svg"},
        {"x.sep", "PK\x03\x04"},    {"x.Png@2x", "\x89PNG"},  {"x.DXF", "  0\r\nSECTION"},
    };
    for (const Case& c : cases) {
        const auto result = convert(scratch, c.output);
        ASSERT_EQ(result.exitCode, 0) << c.output << result.err;
        EXPECT_THAT(ScratchFolder::read(scratch / c.output), testing::StartsWith(c.startsWith)) << c.output;
    }
    // cut-svg output is prepared for cutting: its view box starts at the origin and it differs.
    EXPECT_NE(ScratchFolder::read(scratch / "x.cutsvg"), ScratchFolder::read(scratch / "result.SVG"));
}

// Each refusal must exit 1, print exactly the given message to stderr, print nothing to stdout and
// leave no output file. nan and inf are refused even when --auto-fallback is present, and 1.01 is
// outside 0 to 1.
TEST_F(ConvertCommand, RefusedOptionsWriteNothing) {
    struct Case {
        std::string output;
        std::vector<std::string> options;
        std::string message;
    };
    const Case cases[] = {
        {"x.dxf",
         {"--width-mm", "100", "--width-in", "4"},
         "Error: Specify either --width-mm or --width-in, not both\n"},
        {"x.jpg",
         {},
         "Error: Unsupported output extension '.jpg'. Expected no extension (SVG), .zip or one of: svg, cut-svg, "
         "dxf, eps, pdf, png, tsx, vue, swift, separations.\n"},
        {"x.svg", {"--min-ssim", "nan"}, "Error: Invalid --min-ssim 'nan' (expected a number from 0 to 1).\n"},
        {"x.svg", {"--min-ssim", "inf", "--auto-fallback"}, "Error: Invalid --min-ssim 'inf' (expected a number from 0 to 1).\n"},
        {"x.svg", {"--min-ssim", "1.01"}, "Error: Invalid --min-ssim '1.01' (expected a number from 0 to 1).\n"},
    };
    for (const Case& c : cases) {
        const auto result = convert(scratch, c.output, c.options);
        EXPECT_EQ(result.exitCode, 1) << c.message;
        EXPECT_EQ(result.err, c.message);
        EXPECT_EQ(result.out, "");
        EXPECT_FALSE(std::filesystem::exists(scratch / c.output)) << c.output;
    }
}

// The input holds plain text, so decoding fails; this run calls runQuorvel directly instead of the
// convert helper.
TEST_F(ConvertCommand, AnUndecodableInputFailsWithTheCodecsMessage) {
    scratch.write("broken.png", "not a png");
    const auto result = runQuorvel({"convert", "broken.png", "-o", "x.svg", "--mode", "facetor"}, scratch.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_THAT(result.err, testing::StartsWith("Error: Could not open image at "));
    EXPECT_FALSE(std::filesystem::exists(scratch / "x.svg"));
}

// Once the edits change the winner, the printed figures are those of the written document, scored
// as the score command scores it.
TEST_F(ConvertCommand, EditedOutputsAreScoredAsWritten) {
    // Limiting to one colour changes the result, so the edited file must score a lower SSIM than
    // the plain one.
    const auto plain = convert(scratch, "plain.svg");
    const auto edited = convert(scratch, "edited.svg", {"--max-colors", "1"});
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    ASSERT_EQ(edited.exitCode, 0) << edited.err;
    EXPECT_LT(printedSSIM(edited.out), printedSSIM(plain.out));

    // The score command rescores the written file, and its SSIM must match the printed
    // five-decimal figure within 6e-6, just above the 5e-6 that rounding can account for.
    const auto scored = runQuorvel({"score", "in.png", "edited.svg"}, scratch.path());
    ASSERT_EQ(scored.exitCode, 0) << scored.err;
    EXPECT_NEAR(nlohmann::json::parse(scored.out).at("ssim").get<double>(), printedSSIM(edited.out), 6e-6);
}

// The preset name is given with spaces and capitals, and it must still resolve to cut-ready. Its
// SVG must equal, byte for byte, the output chosen by the .cutsvg extension.
TEST_F(ConvertCommand, CutReadyPresetPreparesTheDrawingAndZipGivesSeparations) {
    const auto svg = convert(scratch, "c.svg", {"--preset", " CUT-READY "});
    ASSERT_EQ(svg.exitCode, 0) << svg.err;
    ASSERT_EQ(convert(scratch, "cut.cutsvg").exitCode, 0);
    EXPECT_EQ(ScratchFolder::read(scratch / "c.svg"), ScratchFolder::read(scratch / "cut.cutsvg"));

    // With the cut-ready preset a .zip output holds the separations, identified here by its
    // manifest.json entry.
    const auto zip = convert(scratch, "c.zip", {"--preset", "cut-ready"});
    ASSERT_EQ(zip.exitCode, 0) << zip.err;
    const auto listing = runReader(scratch, "/usr/bin/unzip", {"-l", (scratch / "c.zip").string()});
    EXPECT_THAT(listing.out, HasSubstr("manifest.json"));
}

// unzip -Z1 prints one entry name per line in archive order, so the bundle's three members and
// their order are fixed exactly.
TEST_F(ConvertCommand, MachinePresetsWriteTheirBundlesAndShapeOtherOutputs) {
    const auto bundle = convert(scratch, "b.zip", {"--preset", "lightburn_laser"});
    ASSERT_EQ(bundle.exitCode, 0) << bundle.err;
    const auto listing = runReader(scratch, "/usr/bin/unzip", {"-Z1", (scratch / "b.zip").string()});
    EXPECT_EQ(listing.out, "lightburn_laser.svg\nlightburn_laser_r12.dxf\nlayer_map.json\n");

    // The screenprint_dtf preset writes CMYK colours into the EPS (setcmykcolor); without a preset
    // the EPS has none.
    const auto eps = convert(scratch, "s.eps", {"--preset", "screenprint_dtf"});
    ASSERT_EQ(eps.exitCode, 0) << eps.err;
    EXPECT_THAT(ScratchFolder::read(scratch / "s.eps"), HasSubstr("setcmykcolor"));
    const auto plain = convert(scratch, "plain.eps");
    ASSERT_EQ(plain.exitCode, 0) << plain.err;
    EXPECT_THAT(ScratchFolder::read(scratch / "plain.eps"), Not(HasSubstr("setcmykcolor")));
}

// Existing content is overwritten, and the missing folders of a nested output path are created
// before writing.
TEST_F(ConvertCommand, AnExistingOutputIsReplacedAndAMissingFolderMade) {
    scratch.write("deep/er/x.svg", "old");
    const auto result = convert(scratch, "deep/er/x.svg");
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(ScratchFolder::read(scratch / "deep/er/x.svg"), HasSubstr("<svg"));
    ASSERT_EQ(convert(scratch, "new/folder/y.eps").exitCode, 0);
    EXPECT_THAT(ScratchFolder::read(scratch / "new/folder/y.eps"), HasSubstr("EPSF-3.0"));
}

}  // namespace
