/*
 * Tests the retype command, which takes a picture and a traced SVG of its lettering and replaces
 * the traced glyphs with live text. The traced glyphs are kept in a hidden backup group tied to
 * the new text node. inkBox renders a document and measures where the dark pixels fall, so the
 * live text's position can be compared with the traced glyphs'. Further cases cover running retype
 * on its own output, tilde paths, unreadable inputs, refusing to overwrite the source image, and
 * the trace command's --retype option.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/imaging/image_codec.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"
#include "hello_lettering.h"
#include "run_process.h"

namespace {

using testing::HasSubstr;

// Bounds of everything not white in a rendering of the document.
std::array<int, 4> inkBox(const std::string& svg) {
    // Renders at 512×160 on a white background, into an RGBA buffer stored row by row.
    const qv::RenderedRGBA image = qv::FerroxVecBridge::renderSVGRGBA(svg, 512, 160, "#ffffff", false);
    // The bounds start inverted so that the first ink pixel sets them; with no ink the result
    // stays {512, 160, -1, -1}.
    int minX = 512, minY = 160, maxX = -1, maxY = -1;
    for (int y = 0; y < 160; ++y) {
        for (int x = 0; x < 512; ++x) {
            const std::uint8_t* p = &image.pixels[(y * 512 + x) * 4];
            // A pixel counts as white when its three channels sum above 600 (of a possible 765).
            // For example, 220,220,220 sums to 660 and is skipped, while 200,200,200 sums to 600
            // and counts as ink.
            if (p[0] + p[1] + p[2] > 600) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x), minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    }
    return {minX, minY, maxX, maxY};
}

std::string between(const std::string& text, const std::string& start, const std::string& end) {
    const auto from = text.find(start);
    // Returns the text from the start marker through the end marker, inclusive; empty when the
    // start marker is absent.
    return from == std::string::npos ? "" : text.substr(from, text.find(end, from) + end.size() - from);
}

TEST(RetypeCommand, TurnsTracedLetteringIntoLiveTextOnceAndLeavesItsOutputAlone) {
    ScratchFolder scratch;
    scratch.write("hello.png", helloPNG());
    // The traced SVG made here is the input that retype converts.
    ASSERT_EQ(runQuorvel({"facetor", "hello.png", "-o", "traced.svg"}, scratch.path()).exitCode, 0);

    const auto first = runQuorvel({"retype", "hello.png", "traced.svg", "-o", "out.svg"}, scratch.path());
    ASSERT_EQ(first.exitCode, 0) << first.err;
    EXPECT_EQ(first.out, "Local Retype recovered 1 text node(s) (skipped=0) -> out.svg\n");
    EXPECT_EQ(first.err, "");
    const std::string out = ScratchFolder::read(scratch / "out.svg");
    // The backup group must be hidden and must name the text node it belongs to through
    // data-retype-for.
    const std::string backup = between(
        out, "<g id=\"retype-orig-0\" display=\"none\" data-retype-backup=\"true\" data-retype-for=\"retype-text-0\">",
        "</g>");
    ASSERT_FALSE(backup.empty()) << out;
    EXPECT_THAT(backup, HasSubstr("<path"));
    EXPECT_THAT(out, testing::ContainsRegex("</g><text id=\"retype-text-0\" [^>]*font-family=\"Liberation Sans\"[^>]* "
                                            "font-weight=\"700\"[^>]* data-ocr=\"HELLO\"[^>]*>HELLO</text>"));

    // The live text draws where the traced glyphs did.
    const auto glyphs = inkBox(ScratchFolder::read(scratch / "traced.svg"));
    const auto text = inkBox(out);
    // Each of the four bounds must agree within 2 pixels.
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(text[i], glyphs[i], 2) << i;

    // On its own output, the existing text node is skipped rather than retyped again, and the
    // backup group is carried over unchanged.
    const auto again = runQuorvel({"retype", "hello.png", "out.svg", "-o", "again.svg"}, scratch.path());
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.out, "Local Retype recovered 0 text node(s) (skipped=1) -> again.svg\n");
    EXPECT_THAT(ScratchFolder::read(scratch / "again.svg"), HasSubstr(backup));
}

TEST(RetypeCommand, ExpandsTildesAndFailsWithoutOutputOnUnreadableInputs) {
    ScratchFolder scratch;
    scratch.write("hello.png", helloPNG());
    scratch.write("plain.svg", "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 512 160'/>");
    scratch.write("broken.svg", "not svg at all");
    // The tildes are single-quoted so the shell passes them through literally and the program must
    // expand them itself. HOME is set to the work folder for that expansion, and "$0" is the
    // executable given as the shell's argument 0.
    const auto tilde = runProcess(
        "/bin/sh", "sh",
        {"-c", "HOME=\"$PWD\" exec \"$0\" retype '~/hello.png' '~/plain.svg' -o '~/made/out.svg'", QUORVEL_EXECUTABLE},
        scratch.path());
    ASSERT_EQ(tilde.exitCode, 0) << tilde.err;
    // The reported output path is the expanded one, and its missing folder "made" has been
    // created.
    EXPECT_EQ(tilde.out,
              "Local Retype recovered 0 text node(s) (skipped=1) -> " + (scratch / "made/out.svg").string() + "\n");

    // A missing image, a missing SVG and an SVG that does not parse must each fail with exit code
    // 1 and an empty standard output.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"retype", "missing.png", "plain.svg", "-o", "never.svg"},
          {"retype", "hello.png", "missing.svg", "-o", "never.svg"},
          {"retype", "hello.png", "broken.svg", "-o", "never.svg"}}) {
        const auto result = runQuorvel(arguments, scratch.path());
        EXPECT_EQ(result.exitCode, 1) << testing::PrintToString(arguments);
        EXPECT_EQ(result.out, "");
        EXPECT_THAT(result.err, testing::StartsWith("Error: "));
    }
    // None of the failing runs may leave an output file.
    EXPECT_FALSE(std::filesystem::exists(scratch / "never.svg"));

    // The source image is what the text is read from again: writing over it is refused.
    const std::string image = ScratchFolder::read(scratch / "hello.png");
    // "./hello.png" names the input under a different spelling, so the check must compare the
    // files, not the argument strings.
    const auto over = runQuorvel({"retype", "hello.png", "plain.svg", "-o", "./hello.png"}, scratch.path());
    EXPECT_EQ(over.exitCode, 1);
    EXPECT_THAT(over.err, testing::MatchesRegex("Error: The output .*hello\\.png is the input file; choose another "
                                                "output path\\.\n"));
    EXPECT_EQ(ScratchFolder::read(scratch / "hello.png"), image);
}

TEST(TraceCommand, RetypeMakesTheTracedLetteringLive) {
    ScratchFolder scratch;
    scratch.write("hello.png", helloPNG());
    const auto result =
        runQuorvel({"trace", "hello.png", "-o", "out.svg", "--mode", "facetor", "--retype"}, scratch.path());
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_THAT(ScratchFolder::read(scratch / "out.svg"), HasSubstr(">HELLO</text>"));
    const auto outlined = runQuorvel(
        {"trace", "hello.png", "-o", "outlined.svg", "--mode", "facetor", "--retype", "--outline-text"}, scratch.path());
    ASSERT_EQ(outlined.exitCode, 0) << outlined.err;
    EXPECT_THAT(ScratchFolder::read(scratch / "outlined.svg"), testing::Not(HasSubstr("</text>")));
}

}  // namespace
