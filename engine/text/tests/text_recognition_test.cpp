/*
 * Exercises the text recognizer stage by stage and then end to end. The stages covered are
 * flattening transparent RGBA input onto a backdrop that contrasts with the ink, turning
 * normalised observations into top-left pixel boxes, sorting boxes into reading order, and mapping
 * locale tags onto installed Tesseract language data. The end-to-end cases render SVG lettering
 * with the shared testing helpers and pass it to recognizeText with a locale list and a float that
 * the small-text case raises to 0.05. Small local helpers build uniform images, read single
 * pixels, build boxes and join box texts, so each expectation fits on one line.
 */
#include <gtest/gtest.h>

#include <numeric>

#include "engine/text/tests/rendered_lettering.h"
#include "engine/text/text_recognition.h"
#include "engine/text/text_recognition_p.h"

namespace qv::TextRecognition {
namespace {

using testing_support::letteringSVG;
using testing_support::render;

// Builds a width x height image with every pixel set to the same four bytes, so a flattening case
// can be checked on any single pixel.
RGBAImage filled(std::int64_t width, std::int64_t height, std::array<std::uint8_t, 4> pixel) {
    RGBAImage image{std::vector<std::uint8_t>(static_cast<std::size_t>(width * height) * 4), width, height};
    for (std::size_t i = 0; i < image.pixels.size(); i += 4) std::copy(pixel.begin(), pixel.end(), &image.pixels[i]);
    return image;
}

// Reads pixel number index, counted row by row at four bytes each, as ints so a failed EXPECT_EQ
// prints numbers rather than characters.
std::array<int, 4> pixelAt(const RGBAImage& image, std::size_t index) {
    const std::uint8_t* p = &image.pixels[index * 4];
    return {p[0], p[1], p[2], p[3]};
}

TEST(TextRecognitionFlatteningTest, TransparencyIsFlattenedOntoABackgroundThatContrastsWithTheInk) {
    struct Case {
        const char* name;
        std::array<std::uint8_t, 4> pixel;
        std::array<int, 4> expected;
    };
    // Worked numbers: black at alpha 128 over white gives 255 x 127 / 255 = 127. White at alpha
    // 128 over the 24, 24, 27 backdrop checked below gives 128 + 24 x 127 / 255 ≈ 140 and 128 + 27
    // x 127 / 255 ≈ 141. Alpha 250 comes back untouched, its alpha included.
    const Case cases[] = {
        {"opaque stays", {10, 20, 30, 255}, {10, 20, 30, 255}},
        {"alpha 250 counts as opaque", {10, 20, 30, 250}, {10, 20, 30, 250}},
        {"light ink goes onto near black", {255, 255, 255, 128}, {140, 140, 141, 255}},
        {"dark ink goes onto white", {0, 0, 0, 128}, {127, 127, 127, 255}},
        {"nothing to measure goes onto white", {255, 255, 255, 0}, {255, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case flattens a fresh 8 x 8 uniform image, so the cases stay independent and pixel
        // 5 is as good as any other.
        EXPECT_EQ(pixelAt(compositeTransparentInputIfNeeded(filled(8, 8, c.pixel)), 5), c.expected);
    }

    // White lettering on a fully transparent canvas: the glyphs stay white, the rest turns near black.
    RGBAImage lettering = filled(64, 64, {0, 0, 0, 0});
    // Turns the first 64 x 20 pixels, the top 20 rows, into opaque white while the remaining rows
    // stay fully transparent.
    for (std::size_t i = 0; i < 64 * 20; ++i) std::fill_n(&lettering.pixels[i * 4], 4, 255);
    const RGBAImage flat = compositeTransparentInputIfNeeded(lettering);
    EXPECT_EQ(pixelAt(flat, 0), (std::array<int, 4>{255, 255, 255, 255}));
    // Pixel 64 x 63 is the first pixel of the last row, one of the transparent ones.
    EXPECT_EQ(pixelAt(flat, 64 * 63), (std::array<int, 4>{24, 24, 27, 255}));

    // Dropping one byte leaves 63 bytes for a 4 x 4 image, and the function then returns its input
    // unchanged instead of flattening it.
    RGBAImage wrongSize = filled(4, 4, {0, 0, 0, 0});
    wrongSize.pixels.pop_back();
    EXPECT_EQ(compositeTransparentInputIfNeeded(wrongSize), wrongSize);
}

TEST(TextRecognitionFlatteningTest, LargeImagesAreJudgedOnEveryStrideThPixel) {
    // 10000 pixels: every second one is sampled, so transparency at odd indices goes unseen.
    RGBAImage large = filled(100, 100, {0, 0, 0, 255});
    // Clears alpha on every odd pixel; with a stride of two none of them is sampled, so the image
    // comes back as it went in.
    for (std::size_t i = 1; i < 10000; i += 2) large.pixels[i * 4 + 3] = 0;
    EXPECT_EQ(compositeTransparentInputIfNeeded(large), large);
    // 4095 pixels: every pixel is sampled.
    RGBAImage small = filled(4095, 1, {0, 0, 0, 255});
    // The single transparent pixel in an otherwise opaque black strip is seen, and it is flattened
    // onto white, as in the case with nothing to measure.
    small.pixels[1 * 4 + 3] = 0;
    EXPECT_EQ(pixelAt(compositeTransparentInputIfNeeded(small), 1), (std::array<int, 4>{255, 255, 255, 255}));
}

TextObservation observation(std::string text, float confidence, double x, double y, double w, double h,
                            NormalizedPoint bl, NormalizedPoint br) {
    return {std::move(text), confidence, x, y, w, h, bl, br};
}

// With a 200 x 100 image, Hello maps to x 0.1 x 200 = 20, width 0.5 x 200 = 100, height 0.2 x 100
// = 20 and top (1 - 0.5 - 0.2) x 100 = 30. Its text is trimmed and its raw normalised box is kept.
// The 0.19-confidence and whitespace-only observations are dropped, which leaves four boxes.
TEST(TextRecognitionBoxesTest, ObservationsBecomeClampedPixelBoxesWithTheBaselineTilt) {
    // A 200 x 100 image; normalised boxes have their origin at the bottom left.
    const std::vector<TextObservation> observations = {
        observation("  Hello\n", 0.9f, 0.1, 0.5, 0.5, 0.2, {0.1, 0.5}, {0.6, 0.5}),
        observation("edge", 0.5f, 0.9, -0.1, 0.3, 0.3, {0.9, 0}, {1, 0}),
        observation("dot", 0.5f, 0.5, 0.5, 0, 0, {0.5, 0.5}, {0.5, 0.5}),
        observation("falls", 0.5f, 0, 0.5, 0.5, 0.2, {0, 0.6}, {0.5, 0.5}),
        observation("unsure", 0.19f, 0, 0, 1, 1, {0, 0}, {1, 0}),
        observation(" \n ", 0.99f, 0, 0, 1, 1, {0, 0}, {1, 0}),
    };
    const std::vector<RecognizedTextBox> boxes = boxesFromObservations(observations, 200, 100);
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0], (RecognizedTextBox{"Hello", 0.9f, 20, 30, 100, 20, 0, {0.1, 0.5, 0.5, 0.2}}));
    // Cut at the right and bottom edges.
    EXPECT_DOUBLE_EQ(boxes[1].x, 180);
    EXPECT_DOUBLE_EQ(boxes[1].y, 80);
    EXPECT_DOUBLE_EQ(boxes[1].width, 20);
    EXPECT_DOUBLE_EQ(boxes[1].height, 20);
    // A degenerate box keeps one pixel a side.
    EXPECT_DOUBLE_EQ(boxes[2].width, 1);
    EXPECT_DOUBLE_EQ(boxes[2].height, 1);
    // The baseline drops 10 pixels over 100: positive, in the top-left frame.
    EXPECT_NEAR(boxes[3].baselineAngleDegrees, 5.7106, 1e-4);
}

// Width 10, full confidence, zero angle and an all-zero normalised box; each case varies only the
// position and height.
RecognizedTextBox boxAt(const char* text, double x, double y, double height) {
    return {text, 1, x, y, 10, height, 0, {0, 0, 0, 0}};
}

// Concatenates box texts in vector order, so one-letter names spell out the sorted order.
std::string order(const std::vector<RecognizedTextBox>& boxes) {
    std::string texts;
    for (const auto& box : boxes) texts += box.text;
    return texts;
}

TEST(TextRecognitionOrderTest, LinesGoTopFirstAndWordsLeftFirst) {
    // Tops 3 pixels apart are one line, whichever is higher; 20 apart at height 30 exceed 12.
    std::vector<RecognizedTextBox> boxes = {boxAt("d", 50, 40, 30), boxAt("b", 80, 0, 30), boxAt("a", 10, 3, 30),
                                            boxAt("c", 0, 20, 30)};
    // Box a (top 3) and box b (top 0) form one line, read by x 10 then 80. Box c at 20 and box d
    // at 40 each form a line of their own.
    sortInReadingOrder(boxes);
    EXPECT_EQ(order(boxes), "abcd");
}

TEST(TextRecognitionOrderTest, ChainsThatBreakTransitivityStillSortInMergeOrder) {
    // Each box is on one line with its neighbours but not with the next but one.
    std::vector<RecognizedTextBox> three = {boxAt("A", 2, 0, 10), boxAt("B", 1, 3, 10), boxAt("C", 0, 6, 10)};
    sortInReadingOrder(three);
    EXPECT_EQ(order(three), "CBA");

    std::vector<RecognizedTextBox> chain;
    // Each box sits 3 pixels below and 1 pixel left of the one before it, which builds a 257-long
    // chain of neighbouring lines.
    for (int i = 0; i < 257; ++i) chain.push_back(boxAt("x", 300.0 - i, 3.0 * i, 10));
    std::vector<double> before;
    for (const auto& box : chain) before.push_back(box.y);
    sortInReadingOrder(chain);
    std::vector<double> after;
    for (const auto& box : chain) after.push_back(box.y);
    // Sorting both lists of tops compares them as multisets, because the reading-order sort is
    // free to reorder the boxes.
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(after, before);  // a permutation: nothing lost, nothing read out of bounds
}

TEST(TextRecognitionLanguagesTest, LanguagesWithoutDataAreSkippedAndEnglishIsTheLastResort) {
    const std::vector<std::string> installed = {"eng", "osd", "fra"};
    struct Case {
        std::vector<std::string> asked, expected;
    };
    // Region subtags are dropped, so en-GB and en-US collapse to one eng. de-DE has no installed
    // data and is skipped, with eng as the last resort. An already bare code such as fra passes
    // through.
    const Case cases[] = {
        {{"en-US"}, {"eng"}},
        {{"fr-FR", "en-GB", "en-US"}, {"fra", "eng"}},
        {{"de-DE"}, {"eng"}},
        {{}, {"eng"}},
        {{"fra"}, {"fra"}},
    };
    for (const Case& c : cases) EXPECT_EQ(tesseractLanguages(c.asked, installed), c.expected);
}

TEST(TextRecognitionTest, ReadsDarkLetteringOnWhiteAndLightLetteringOnTransparency) {
    struct Case {
        const char* fill;
        std::optional<std::string> background;
    };
    // The cases are dark lettering over an opaque white backdrop, and white lettering with no
    // backdrop at all.
    for (const Case& c : {Case{"#202020", "#ffffff"}, Case{"#ffffff", std::nullopt}}) {
        SCOPED_TRACE(c.fill);
        const std::string svg = letteringSVG("Quiet Harbor", 480, 120, 24, 80, 56, "Liberation Sans", 400, c.fill);
        const auto boxes = recognizeText(render(svg, 480, 120, c.background), {"en-US"}, 0.015f);
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text, "Quiet Harbor");
        EXPECT_GE(boxes[0].confidence, 0.5);
        // The ink spans about x 24..330 and y 39..96 (cap top to descender).
        EXPECT_NEAR(boxes[0].x, 24, 6);
        EXPECT_NEAR(boxes[0].y, 40, 8);
        EXPECT_NEAR(boxes[0].y + boxes[0].height, 96, 8);
        EXPECT_NEAR(boxes[0].baselineAngleDegrees, 0, 0.5);
        ASSERT_EQ(boxes[0].normalizedBox.size(), 4u);
        // normalizedBox[1] is the box bottom measured up from the image bottom as a fraction of
        // the 120-pixel height, which ties the normalised box to the pixel box.
        EXPECT_NEAR(boxes[0].normalizedBox[1], 1 - (boxes[0].y + boxes[0].height) / 120, 1e-9);
    }
}

TEST(TextRecognitionTest, LinesComeInReadingOrderWithTheirTilt) {
    // The second line is rotated 6 degrees about its own start, so its baseline falls to the
    // right, yet it must still sort after the first line.
    const std::string body =
        "<text x=\"30\" y=\"70\" font-family=\"Liberation Serif\" font-size=\"44\">First line</text>"
        "<text x=\"30\" y=\"170\" font-family=\"Liberation Serif\" font-size=\"44\" transform=\"rotate(6 30 170)\">"
        "Second line</text>";
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"400\" height=\"260\" viewBox=\"0 0 400 260\">" + body +
        "</svg>";
    const auto boxes = recognizeText(render(svg, 400, 260, "#ffffff"), {"en-US"}, 0.015f);
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, "First line");
    EXPECT_EQ(boxes[1].text, "Second line");
    EXPECT_NEAR(boxes[0].baselineAngleDegrees, 0, 0.5);
    EXPECT_GT(boxes[1].baselineAngleDegrees, 3);  // the baseline falls to the right
}

TEST(TextRecognitionTest, SmallLinesBlankPagesAndEmptyImagesGiveNothingAndPrintNothing) {
    const std::string svg = letteringSVG("tiny", 400, 400, 10, 20, 8, "Liberation Sans", 400, "#000000");
    // Capturing stderr checks that none of the three calls below writes anything to standard
    // error.
    testing::internal::CaptureStderr();
    // 8-pixel lettering on a 400-pixel page yields no boxes once the threshold is raised to 0.05.
    EXPECT_TRUE(recognizeText(render(svg, 400, 400, "#ffffff"), {"en-US"}, 0.05f).empty());
    EXPECT_TRUE(recognizeText(filled(300, 200, {255, 255, 255, 255}), {"en-US"}, 0.015f).empty());
    EXPECT_TRUE(recognizeText(RGBAImage{}, {"en-US"}, 0.015f).empty());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    RGBAImage short_ = filled(10, 10, {0, 0, 0, 255});
    // Twelve bytes cannot hold 10 x 10 RGBA pixels. Flattening returns mismatched input unchanged,
    // whereas recognition rejects it with TextRecognitionError.
    short_.pixels.resize(12);
    EXPECT_THROW(recognizeText(short_, {"en-US"}, 0.015f), TextRecognitionError);
}

}  // namespace
}  // namespace qv::TextRecognition
