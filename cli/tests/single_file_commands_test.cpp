/*
 * Tests commands that read one file and write or print one result: facetor, inspect, score,
 * preflight and outline-text, along with the overwrite checks of trace and convert. They check the
 * exact text each command prints, including JSON printed with sorted keys and indentation. They
 * also check that failures leave no output behind and that an earlier file survives a failed
 * write. Further cases refuse an output that is the input under another name, and refuse an output
 * that names a folder.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/imaging/image_codec.h"
#include "run_process.h"

namespace {

using testing::HasSubstr;
using testing::StartsWith;

// Vertical stripes in several colours: enough shapes that the SVG runs to a few kilobytes.
std::string stripedPNG(int width, int height) {
    const uint8_t palette[][3] = {
        {230, 30, 30}, {30, 160, 60}, {20, 60, 220}, {250, 200, 20}, {120, 20, 160}};
    // The buffer starts zeroed, and the loop below fills all four channels of every pixel, alpha
    // included.
    qv::RGBAImage image{std::vector<uint8_t>(size_t(width) * size_t(height) * 4), width, height};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The colour changes every 6 columns and every 10 rows, making diagonal bands. For
            // example, x=13 and y=25 give (2 + 2) % 5 = 4, the purple {120, 20, 160}.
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
    // The output's two missing folders must be created.
    const auto result = runQuorvel({"facetor", "in.png", "-o", "made/here/out.svg"}, scratch.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    const std::string svg = ScratchFolder::read(scratch / "made/here/out.svg");
    // The reported byte count must equal the size of the file written.
    EXPECT_EQ(result.out, "Saved made/here/out.svg (" + std::to_string(svg.size()) +
                              " bytes) via native Ferrox Facetor\n");
    EXPECT_THAT(svg, HasSubstr("<svg"));
    EXPECT_THAT(svg, HasSubstr("width=\"60\""));
    // #E61E1E is the first palette colour, 230,30,30, written in uppercase hex.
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
    EXPECT_THAT(result.err, StartsWith("Error: Could not write out.svg"));
    EXPECT_EQ(result.out, "");
    // After the failed write, the earlier contents are still in place.
    EXPECT_EQ(ScratchFolder::read(scratch / "out.svg"), "<svg>earlier</svg>");
    // Exactly two entries, in.png and out.svg, so the failed write left no partial file;
    // runProcess has already deleted its capture files by this point.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(scratch.path()),
                            std::filesystem::directory_iterator()),
              2);
}

TEST(InspectCommand, PrintsTheInspectionAsSortedPrettyJSON) {
    ScratchFolder scratch;
    scratch.write("in.svg",
                  "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10' viewBox='0 0 20 10'>"
                  "<g id='ink'><rect width='20' height='10' fill='#FF0000'/></g></svg>");
    const auto result = runQuorvel({"inspect", "in.svg"}, scratch.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // Keys are sorted alphabetically, so byte_size comes first.
    EXPECT_THAT(result.out, StartsWith("{\n  \"byte_size\" : "));
    EXPECT_THAT(result.out,
                HasSubstr("\"colors\" : [\n    {\n      \"count\" : 1,\n      \"hex\" : \"#ff0000\"\n"));
    EXPECT_THAT(result.out,
                testing::ContainsRegex("\"layers\".*\"texts\".*\"view_box\".*\"width\" : \"20\"\n}\n$"));
}

TEST(ScoreCommand, PrintsTheMetricsOfAnSVGAgainstItsImage) {
    ScratchFolder scratch;
    scratch.write("in.png", stripedPNG(60, 40));
    ASSERT_EQ(runQuorvel({"facetor", "in.png", "-o", "out.svg"}, scratch.path()).exitCode, 0);
    const auto result = runQuorvel({"score", "in.png", "out.svg"}, scratch.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(result.out,
                testing::MatchesRegex("\\{\n  \"byte_size\" : [0-9]+,\n  \"composite\" : [0-9.]+,\n"
                                      "  \"edge_iou\" : [0-9.]+,\n  \"element_count\" : [0-9]+,\n"
                                      "  \"ssim\" : 0\\.[0-9]+\n\\}\n"));
}

TEST(PreflightCommand, PrintsTheAuditAsSortedPrettyJSON) {
    ScratchFolder scratch;
    scratch.write("square.svg",
                  "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'>"
                  "<rect x='10' y='10' width='20' height='20' fill='#ff0000'/></svg>");
    const auto result = runQuorvel({"preflight", "square.svg"}, scratch.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The whole audit is compared exactly, so any change in keys, order, indentation or values
    // fails here.
    EXPECT_EQ(result.out,
              "{\n  \"color_count\" : 1,\n  \"colors\" : [\n    \"#ff0000\"\n  ],\n  \"embedded_raster_count\" : 0,\n"
              "  \"has_background_rect\" : false,\n  \"issues\" : [],\n  \"live_text_count\" : 0,\n"
              "  \"nonzero_viewbox_origin\" : false,\n  \"open_path_ids\" : [],\n  \"open_paths\" : 0,\n"
              "  \"overlapping_same_color_pairs\" : 0,\n  \"ready_for_cut\" : true,\n  \"total_nodes\" : 4,\n"
              "  \"total_paths\" : 1,\n  \"unexpanded_strokes\" : 0,\n  \"use_element_count\" : 0\n}\n");
}

TEST(PreflightCommand, RefusesADocumentTypeDeclaration) {
    ScratchFolder scratch;
    scratch.write("doctype.svg", "<!DOCTYPE svg><svg xmlns='http://www.w3.org/2000/svg'/>");
    const auto result = runQuorvel({"preflight", "doctype.svg"}, scratch.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.out, "");
    // A document type declaration is refused at parse time, and the engine's error text is passed
    // through after "Error: ".
    EXPECT_EQ(result.err, "Error: Ferrox vector engine error (1): SVG XML parse failed: XML with DTD detected\n");
}

TEST(OutlineTextCommand, OutlinesLiveTextAndReportsTheCounts) {
    ScratchFolder scratch;
    scratch.write("hi.svg",
                  "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 40\"><text x=\"10\" y=\"20\" "
                  "font-family=\"Liberation Sans\" font-size=\"16\">Hi</text></svg>");
    const auto result = runQuorvel({"outline-text", "hi.svg", "-o", "out.svg"}, scratch.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    // The two letters of "Hi" become two paths.
    EXPECT_EQ(result.out, "Outlined 1 text node(s) into 2 path(s) -> out.svg\n");
    EXPECT_EQ(result.err, "");
    const std::string svg = ScratchFolder::read(scratch / "out.svg");
    // The paths are added in a black-filled group placed just before the closing svg tag.
    EXPECT_THAT(svg, testing::MatchesRegex(".*<g fill=\"#000000\"><path d=\"M [^\"]+\"/><path d=\"M [^\"]+\"/></g></svg>"));
}

TEST(OutlineTextCommand, TextlessDocumentsAreWrittenUnchangedAndTildesExpand) {
    ScratchFolder scratch;
    // The XML declaration and whitespace are included so that writing "unchanged" means byte for
    // byte.
    const std::string svg = "<?xml version=\"1.0\"?>\n<svg xmlns='http://www.w3.org/2000/svg'>\n  <rect width='1' height='1'></rect>\n</svg>\n";
    scratch.write("in.svg", svg);
    const auto result = runProcess(
        "/bin/sh", "sh", {"-c", "HOME=\"$PWD\" exec \"$0\" outline-text '~/in.svg' -o '~/made/out.svg'", QUORVEL_EXECUTABLE},
        scratch.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out, "Outlined 0 text node(s) into 0 path(s) -> " + (scratch / "made/out.svg").string() + "\n");
    EXPECT_EQ(ScratchFolder::read(scratch / "made/out.svg"), svg);
}

TEST(SingleFileCommands, UnreadableInputsFailWithoutOutput) {
    ScratchFolder scratch;
    scratch.write("in.png", stripedPNG(8, 8));
    scratch.write("broken.svg", "not svg at all");
    // Each entry gives a missing input, an input that does not parse, or an SVG where score
    // expects an image.
    const std::vector<std::vector<std::string>> failing{
        {"inspect", "missing.svg"},
        {"inspect", "broken.svg"},
        {"preflight", "missing.svg"},
        {"preflight", "broken.svg"},
        {"score", "in.png", "missing.svg"},
        {"score", "in.png", "broken.svg"},
        {"score", "broken.svg", "broken.svg"},
        {"facetor", "broken.svg", "-o", "never.svg"},
        {"outline-text", "missing.svg", "-o", "never.svg"},
        {"outline-text", "broken.svg", "-o", "never.svg"},
    };
    for (const auto& arguments : failing) {
        const auto result = runQuorvel(arguments, scratch.path());
        EXPECT_EQ(result.exitCode, 1) << testing::PrintToString(arguments);
        EXPECT_EQ(result.out, "") << testing::PrintToString(arguments);
        EXPECT_THAT(result.err, StartsWith("Error: ")) << testing::PrintToString(arguments);
    }
    // No failing run may have created the output file.
    EXPECT_FALSE(std::filesystem::exists(scratch / "never.svg"));
}

TEST(SingleFileCommands, AnOutputThatIsTheInputIsRefusedBeforeAnyWork) {
    ScratchFolder scratch;
    const std::string png = stripedPNG(30, 20);
    scratch.write("a.png", png);
    // The hard link and the symbolic link name the same file as a.png, so the refusal must compare
    // the files themselves, not their names.
    std::filesystem::create_hard_link(scratch / "a.png", scratch / "linked.png");
    std::filesystem::create_symlink("a.png", scratch / "alias.png");
    const std::vector<std::vector<std::string>> overwriting{
        {"facetor", "a.png", "-o", "a.png"},
        {"facetor", "a.png", "-o", "./linked.png"},
        {"trace", "a.png", "-o", "alias.png"},
        {"trace", "a.png", "-o", "a.png", "--mode", "facetor"},
        {"convert", "a.png", "-o", "linked.png", "--mode", "facetor"},
    };
    for (const auto& arguments : overwriting) {
        const auto result = runQuorvel(arguments, scratch.path());
        EXPECT_EQ(result.exitCode, 1) << testing::PrintToString(arguments);
        EXPECT_EQ(result.out, "") << testing::PrintToString(arguments);
        EXPECT_THAT(result.err, testing::MatchesRegex("Error: The output .* is the input file; choose another output "
                                                      "path\\.\n"))
            << testing::PrintToString(arguments);
    }
    // The input must be unchanged after all the refused runs.
    EXPECT_EQ(ScratchFolder::read(scratch / "a.png"), png);
}

TEST(SingleFileCommands, AnOutputThatNamesAFolderLeavesNoFolderBehind) {
    ScratchFolder scratch;
    scratch.write("in.png", stripedPNG(30, 20));
    std::filesystem::create_directory(scratch / "existing");
    // A trailing slash names a folder that does not exist yet, with one or two levels; "existing"
    // is a real folder.
    for (const std::string output : {"x/", "deeper/x/", "existing"}) {
        const auto result = runQuorvel({"facetor", "in.png", "-o", output}, scratch.path());
        EXPECT_EQ(result.exitCode, 1) << output;
        EXPECT_THAT(result.err, StartsWith("Error: Could not write " + output + ": Is a directory")) << output;
    }
    // A refused output must not leave behind folders created for it.
    EXPECT_FALSE(std::filesystem::exists(scratch / "x"));
    EXPECT_FALSE(std::filesystem::exists(scratch / "deeper"));
    EXPECT_TRUE(std::filesystem::is_empty(scratch / "existing"));
}

}  // namespace
