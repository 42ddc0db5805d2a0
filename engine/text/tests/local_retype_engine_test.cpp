/*
 * Tests the local retype engine. For each recognized box it finds the cluster of vector glyph
 * shapes and moves it into a hidden backup group, then writes a live text element in its place.
 * Most tests pass fakeMatch, so the font answer is fixed and the numbers written follow from the
 * box alone. Other tests cover the geometry helpers, id numbering, which shapes are taken, tilt
 * and arc limits, normalisation, revert, transformed parents, a full retype of rendered lettering
 * and the JSON records.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>

#include <nlohmann/json.hpp>

#include "engine/pipeline/scoring.h"
#include "base/svg/svg_edit.h"
#include "base/svg/svg_path_geometry.h"
#include "base/svg/xml_document.h"
#include "engine/text/font_matcher.h"
#include "engine/text/local_retype_engine.h"
#include "engine/text/local_retype_engine_p.h"
#include "engine/text/tests/rendered_lettering.h"
#include "engine/text/text_outliner.h"

namespace qv::LocalRetypeEngine {
namespace {

using testing::HasSubstr;
using testing::Not;

// Opaque white pixels; fakeMatch never reads them.
RGBAImage blankImage(std::int64_t width, std::int64_t height) {
    return {std::vector<std::uint8_t>(static_cast<std::size_t>(width * height) * 4, 255), width, height};
}

// A document retyped before: its backup keeps the view-box normaliser away, so the shapes reach
// retyping exactly as written here.
std::string document(const std::string& viewBox, const std::string& body) {
    // The backup group is hidden with display none, so it adds no drawn shapes of its own.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + viewBox +
           "\"><g id=\"earlier\" display=\"none\" data-retype-backup=\"true\"/>" + body + "</svg>";
}

// Without a backup group the document goes through the view-box normaliser, as the no-text test
// shows.
std::string unretypedDocument(const std::string& viewBox, const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" + viewBox + "\">" + body + "</svg>";
}

std::string rect(double x, double y, double w, double h, const std::string& extra = "fill=\"#000000\"") {
    return "<rect x=\"" + SVGPathGeometry::formatNumber(x) + "\" y=\"" + SVGPathGeometry::formatNumber(y) +
           "\" width=\"" + SVGPathGeometry::formatNumber(w) + "\" height=\"" + SVGPathGeometry::formatNumber(h) +
           "\" " + extra + "/>";
}

// Four glyph-like bars across the ink rectangle (x, y, w, h).
std::string glyphRow(double x, double y, double w, double h, const std::string& extra = "fill=\"#000000\"") {
    std::string row;
    // Each bar is w/5 wide, and the bars start every w/4. For (50, 25, 100, 20) that gives bars at
    // x 50, 75, 100 and 125, each 20 wide, the last ending at 145.
    for (int i = 0; i < 4; ++i) row += rect(x + i * w / 4, y, w / 5, h, extra);
    return row;
}

RecognizedTextBox boxOf(const std::string& text, double x, double y, double w, double h, double angle = 0) {
    return {text, 0.9, x, y, w, h, angle, {0, 0, 0, 0}};
}

// A match that finds the ink exactly where recognition put the box.
FontMatchResult fakeMatch(std::string_view, const RGBAImage&, const RecognizedTextBox& box) {
    // The ink rectangle equals the box, so every placement follows from the box and the fixed
    // ratios below.
    FontMatchResult result;
    result.bestFamily = "Liberation Sans";
    result.bestWeight = 700;
    result.topCandidates = {{"Liberation Sans", 700, 0.8765}, {"DejaVu Sans", 400, 0.5}};
    result.foregroundHex = "#000000";
    result.inkPixelRect = {box.x, box.y, box.width, box.height};
    result.fontSizePerInkHeight = 1.4;
    result.originOffsetXRatio = -0.02;
    result.baselineOffsetYRatio = 0.05;
    result.letterSpacingPerInkHeight = 0.01;
    result.confidence = 0.87654;
    return result;
}

LocalRetypeResult retypeWith(const std::string& svg, const std::vector<RecognizedTextBox>& boxes,
                             std::int64_t width = 500, std::int64_t height = 250) {
    // The default 500 x 250 image matches the view boxes used, so one pixel is one unit.
    return retypeRecognized(svg, blankImage(width, height), boxes, fakeMatch);
}

std::string elementMarkup(const std::string& svg, const std::string& start, const std::string& end) {
    const auto from = svg.find(start);
    // An empty result means the start text was not found.
    if (from == std::string::npos) return "";
    return svg.substr(from, svg.find(end, from) + end.size() - from);
}

TEST(LocalRetypeGeometryTest, WorkedSearchRectangleAndArcTests) {
    // 6% of the width is added on each side, 7.2 for a width of 120. Vertically the rectangle
    // grows by 2 above and 2 below.
    EXPECT_EQ(searchRectangle({40, 20, 120, 30}), (geometry::Rect{32.8, 18, 134.4, 34}));

    // Each point becomes a 4-wide box centred on it. The test passes 4 as this height and gives
    // the ink height separately.
    auto centres = [](std::vector<geometry::Point> points, double glyphHeight) {
        std::vector<geometry::Rect> boxes;
        for (auto p : points) boxes.push_back({p.x - 2, p.y - glyphHeight / 2, 4, glyphHeight});
        return boxes;
    };
    struct Case {
        const char* name;
        std::vector<geometry::Point> points;
        double height;
        bool arc;
    };
    // Only the strong arc counts. Too little bend, a straight slant, four glyphs, an ink one unit
    // high or a run 8 wide each prevent it.
    const Case cases[] = {
        {"strong arc", {{0, 0}, {10, 15}, {20, 20}, {30, 15}, {40, 0}}, 10, true},
        {"gentle arc", {{0, 0}, {10, 12}, {20, 16}, {30, 12}, {40, 0}}, 10, false},
        {"slanted line", {{0, 0}, {10, 5}, {20, 10}, {30, 15}, {40, 20}}, 10, false},
        {"four glyphs", {{0, 0}, {10, 15}, {20, 20}, {30, 15}}, 10, false},
        {"ink one unit high", {{0, 0}, {10, 15}, {20, 20}, {30, 15}, {40, 0}}, 1, false},
        {"run too short", {{0, 0}, {2, 15}, {4, 20}, {6, 15}, {8, 0}}, 10, false},
    };
    for (const Case& c : cases) EXPECT_EQ(looksArcWarped(centres(c.points, 4), c.height), c.arc) << c.name;
}

TEST(LocalRetypeIdsTest, RegionNumbersSkipTakenIdsAndRepeatsGetSuffixes) {
    std::set<std::string> used = {"retype-text-0", "retype-orig-1"};
    // Numbers 0 and 1 are each taken by one id kind, so the next free number is 2.
    EXPECT_EQ(nextAvailableIndex(used), 2);
    used.insert("retype-text-3");
    // uniqueID returns a free id unchanged. A taken one gets -2, -3 and so on, and each answer is
    // added to used, so a second request gets -3.
    EXPECT_EQ(uniqueID("retype-orig-3", used), "retype-orig-3");
    EXPECT_EQ(uniqueID("retype-text-3", used), "retype-text-3-2");
    EXPECT_EQ(uniqueID("retype-text-3", used), "retype-text-3-3");

    // In a document: the first line takes number 2, the second 3 and the suffixed text id.
    const std::string svg = document(
        "0 0 500 250", "<g id=\"retype-text-0\"/><g id=\"retype-orig-1\"/><g id=\"retype-text-3\"/>" +
                           glyphRow(50, 25, 100, 20) + glyphRow(50, 125, 100, 20));
    // The second line takes number 3 even though retype-text-3 exists. retype-orig-3 is free, so
    // only the text id gets the -2 suffix.
    const LocalRetypeResult result = retypeWith(svg, {boxOf("ONE", 50, 25, 100, 20), boxOf("TWO", 50, 125, 100, 20)});
    ASSERT_EQ(result.regions.size(), 2u);
    EXPECT_EQ(result.regions[0].backupGroupID, "retype-orig-2");
    EXPECT_EQ(result.regions[0].textID, "retype-text-2");
    EXPECT_EQ(result.regions[1].backupGroupID, "retype-orig-3");
    EXPECT_EQ(result.regions[1].textID, "retype-text-3-2");
}

TEST(LocalRetypeTest, WorkedPlacementWritesTheMarkupAndTheRecord) {
    // View box 0 0 500 250 over 1000 x 500 pixels: the ink (100, 50, 200, 40) is (50, 25, 100, 20).
    const std::string svg = document("0 0 500 250", "<g id=\"ink\">" + glyphRow(50, 25, 100, 20) + "</g>");
    // The box is in pixels of a 1000 x 500 image and maps to view-box units at half scale.
    const LocalRetypeResult result = retypeWith(svg, {boxOf("SALE & <more>", 100, 50, 200, 40)}, 1000, 500);
    ASSERT_EQ(result.recoveredCount, 1);
    EXPECT_EQ(result.skippedCount, 0);
    EXPECT_TRUE(result.warnings.empty());
    // The backup group goes inside the original parent, "ink". data-retype-for names the text it
    // was replaced by.
    EXPECT_THAT(result.svgText,
                HasSubstr("<g id=\"ink\"><g id=\"retype-orig-0\" display=\"none\" data-retype-backup=\"true\" "
                          "data-retype-for=\"retype-text-0\"><rect x=\"50\""));
    // From the 100 x 20 ink: size 1.4 * 20 = 28, x 50 - 0.02 * 100 = 48, baseline 45 + 0.05 * 20 =
    // 46 and spacing 0.01 * 20 = 0.2. The text is escaped in both the content and data-ocr.
    // data-retype-fonts is the candidates' family list as JSON.
    EXPECT_THAT(result.svgText,
                HasSubstr("</g><text id=\"retype-text-0\" x=\"48\" y=\"46\" font-family=\"Liberation Sans\" "
                          "font-size=\"28\" font-weight=\"700\" letter-spacing=\"0.2\" fill=\"#000000\" "
                          "data-ocr=\"SALE &amp; &lt;more&gt;\" data-retype-backup-id=\"retype-orig-0\" "
                          "data-retype-fonts=\"[&quot;Liberation Sans&quot;,&quot;DejaVu Sans&quot;]\">"
                          "SALE &amp; &lt;more&gt;</text></g>"));
    // The record's match score is the top candidate's 0.8765, not the confidence 0.87654. The four
    // bars are the replaced elements.
    const RetypedRegionInfo expected{0,   "retype-text-0", "retype-orig-0", "SALE & <more>", "Liberation Sans", 700,
                                     {{"Liberation Sans", 700, 0.8765}, {"DejaVu Sans", 400, 0.5}},
                                     "#000000", 28, 48, 46, 4, 0, 0.8765};
    EXPECT_EQ(result.regions[0], expected);
    ASSERT_EQ(result.inspection.texts.size(), 1u);
    EXPECT_TRUE(result.inspection.texts[0].hasRetypeBackup);
}

TEST(LocalRetypeTest, EachTakeTestDecidesAtItsBoundary) {
    // Ink and box (50, 25, 100, 20): the search rectangle is x 44..156, y 23..47.
    const RecognizedTextBox box = boxOf("SALE", 50, 25, 100, 20);
    struct Case {
        const char* name;
        std::string body;
        std::int64_t recovered;
        std::int64_t replaced;
    };
    // #410000 is 65 from black in red and is taken; #420000 at 66 is not. Only hex paint counts,
    // from either fill or stroke.
    const Case cases[] = {
        {"colour 65 away matches", glyphRow(50, 25, 100, 20, "fill=\"#410000\""), 1, 4},
        {"colour 66 away does not", glyphRow(50, 25, 100, 20, "fill=\"#420000\""), 0, 0},
        {"a named colour never matches", glyphRow(50, 25, 100, 20, "fill=\"black\""), 0, 0},
        {"no paint never matches", glyphRow(50, 25, 100, 20, "fill=\"none\""), 0, 0},
        {"a hex stroke matches", glyphRow(50, 25, 100, 20, "fill=\"none\" stroke=\"#000\""), 1, 4},
        {"75 % inside is taken", glyphRow(50, 25, 100, 20) + rect(150, 25, 8, 20), 1, 5},
        {"less is not", glyphRow(50, 25, 100, 20) + rect(150.1, 25, 8, 20), 1, 4},
        {"the background is never taken", rect(0, 0, 425, 213) + glyphRow(50, 25, 100, 20), 1, 4},
        {"nor a shape far larger than the line", rect(40, 20, 120, 30) + glyphRow(50, 25, 100, 20), 1, 4},
        {"hidden and defined shapes are not drawn",
         "<g display=\"NONE\">" + glyphRow(50, 25, 100, 20) + "</g><defs>" + glyphRow(50, 25, 100, 20) + "</defs>", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const LocalRetypeResult result = retypeWith(document("0 0 500 250", c.body), {box});
        EXPECT_EQ(result.recoveredCount, c.recovered);
        // Every box ends up either recovered or skipped.
        EXPECT_EQ(result.recoveredCount + result.skippedCount, 1);
        if (c.recovered) {
            EXPECT_EQ(result.regions[0].replacedElementCount, c.replaced);
        } else {
            EXPECT_EQ(result.warnings, std::vector<std::string>{"No matching vector glyph cluster found for OCR text \"SALE\"."});
        }
    }
}

// A traced glyph's counters and light fringe go with it, whatever their colour; the live text
// is painted above what stays of the line's background.
TEST(LocalRetypeTest, GlyphLetteringGoesWithTheGlyphsAndTheTextLiesAboveTheBackground) {
    // The body holds a white counter inside the first bar and a 1-wide grey fringe on the second
    // bar's edge. It also has a light box behind the whole line and a white square far away.
    const std::string body = glyphRow(50, 25, 100, 20) + rect(55, 30, 10, 10, "fill=\"#ffffff\"") +
                             rect(75, 25, 1, 20, "fill=\"#888888\"") + rect(40, 20, 130, 30, "fill=\"#eeeeee\"") +
                             rect(300, 100, 10, 10, "fill=\"#ffffff\"");
    const LocalRetypeResult result = retypeWith(document("0 0 500 250", body), {boxOf("SALE", 50, 25, 100, 20)});
    ASSERT_EQ(result.recoveredCount, 1);
    // Four bars plus the counter and the fringe; the light box and the far square stay.
    EXPECT_EQ(result.regions[0].replacedElementCount, 6);
    const std::string backup = elementMarkup(result.svgText, "<g id=\"retype-orig-0\"", "</g>");
    EXPECT_THAT(backup, HasSubstr("fill=\"#ffffff\""));
    EXPECT_THAT(backup, HasSubstr("fill=\"#888888\""));
    EXPECT_THAT(backup, Not(HasSubstr("#eeeeee")));
    // The text follows the light box directly, so it is painted above it.
    EXPECT_THAT(result.svgText, HasSubstr("fill=\"#eeeeee\"/><text id=\"retype-text-0\""));
    EXPECT_THAT(result.svgText, HasSubstr("<rect x=\"300\""));
}

TEST(LocalRetypeTest, TiltAndRotationGuards) {
    const std::string svg = document("0 0 500 250", glyphRow(50, 25, 100, 20));
    struct Case {
        double angle;
        bool replaced;
        std::string transform;  // empty: none written
        std::vector<std::string> warnings;
    };
    // Tilts up to 3 degrees write no rotation, and tilts beyond 15 either way are skipped; in
    // between, a rotation about the box centre (100, 35) is written. The warning rounds to one
    // decimal, so 3.01 reads 3.0, while the transform keeps 3.01.
    const Case cases[] = {
        {15, true, "rotate(15 100 35)", {"Applied 15.0\u00b0 baseline rotation to \"SALE\"."}},
        {15.01, false, "", {"Preserved steep rotated lettering for \"SALE\" (tilt 15.0\u00b0 > 15\u00b0)."}},
        {-20, false, "", {"Preserved steep rotated lettering for \"SALE\" (tilt -20.0\u00b0 > 15\u00b0)."}},
        {3, true, "", {}},
        {3.01, true, "rotate(3.01 100 35)", {"Applied 3.0\u00b0 baseline rotation to \"SALE\"."}},
        {-4.5, true, "rotate(-4.5 100 35)", {"Applied -4.5\u00b0 baseline rotation to \"SALE\"."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        const LocalRetypeResult result = retypeWith(svg, {boxOf("SALE", 50, 25, 100, 20, c.angle)});
        EXPECT_EQ(result.recoveredCount, c.replaced ? 1 : 0);
        EXPECT_EQ(result.skippedCount, c.replaced ? 0 : 1);
        EXPECT_EQ(result.warnings, c.warnings);
        if (c.transform.empty()) {
            EXPECT_THAT(result.svgText, Not(HasSubstr("transform=")));
        } else {
            EXPECT_THAT(result.svgText, HasSubstr(" transform=\"" + c.transform + "\">SALE</text>"));
        }
        if (c.replaced) {
            // The recorded angle is rounded to two decimals.
            EXPECT_EQ(result.regions[0].baselineAngleDegrees, std::round(c.angle * 100) / 100);
        }
    }
}

TEST(LocalRetypeTest, ArcSetLinesLeaveTheirShapesAndConsumedShapesAreNotTakenAgain) {
    // Five glyphs on a strong arc (centre deviation 6.67 against 0.55 x an ink 10 high), a
    // straight row below, and boxes that ask for each twice.
    std::string arc;
    // Five 10 x 10 squares, raised by these amounts from y 45.
    const double lift[] = {0, 15, 20, 15, 0};
    for (int i = 0; i < 5; ++i) arc += rect(50 + 20 * i, 45 - lift[i], 10, 10);
    const std::string svg = document("0 0 500 250", arc + glyphRow(50, 125, 100, 20));
    const FontMatch thinInkForArc = [](std::string_view text, const RGBAImage& image, const RecognizedTextBox& box) {
        FontMatchResult result = fakeMatch(text, image, box);
        // Only "ARC" reports ink 10 high, the box's lower 10 rows. "ARCH" keeps the box's full 30,
        // against which the same bend stays under 0.55 of the height, so its squares are taken.
        if (text == "ARC") result.inkPixelRect = {box.x, box.y + 10, box.width, 10};
        return result;
    };
    const LocalRetypeResult result =
        retypeRecognized(svg, blankImage(500, 250),
                         {boxOf("ARC", 50, 25, 100, 30), boxOf("LINE", 50, 125, 100, 20),
                          boxOf("LINE", 50, 125, 100, 20), boxOf("ARCH", 50, 25, 100, 30)},
                         thinInkForArc);
    // "ARC" is skipped as an arc. The first "LINE" takes the row, which leaves nothing for the
    // second, and "ARCH" takes the five squares.
    EXPECT_EQ(result.recoveredCount, 2);
    EXPECT_EQ(result.skippedCount, 2);
    EXPECT_EQ(result.warnings, (std::vector<std::string>{
                                   "Preserved curved/arc-warped lettering for \"ARC\".",
                                   "No matching vector glyph cluster found for OCR text \"LINE\"."}));
    ASSERT_EQ(result.regions.size(), 2u);
    EXPECT_EQ(result.regions[0].text, "LINE");
    EXPECT_EQ(result.regions[0].textID, "retype-text-0");
    EXPECT_EQ(result.regions[1].text, "ARCH");
    EXPECT_EQ(result.regions[1].replacedElementCount, 5);
    // Skipped boxes use no number, so "ARCH" is region 1.
    EXPECT_EQ(result.regions[1].index, 1);
}

TEST(LocalRetypeTest, NoTextReturnsTheNormalisedDocumentWithOneWarning) {
    const std::string svg = unretypedDocument("10 10 500 250", glyphRow(50, 25, 100, 20));
    const LocalRetypeResult result = retypeWith(svg, {});
    EXPECT_EQ(result.recoveredCount, 0);
    EXPECT_EQ(result.skippedCount, 0);
    EXPECT_TRUE(result.regions.empty());
    // An empty box list still returns the document, with this warning.
    EXPECT_EQ(result.warnings, std::vector<std::string>{"No legible text detected by Tesseract OCR in source image."});
    // Normalised: the view box starts at 0 0 and the shapes moved with it.
    EXPECT_THAT(result.svgText, HasSubstr("viewBox=\"0.00 0.00 500.00 250.00\""));
    // The first bar, rect(50, 25, 20, 20), moved by -10 to match the view box, becomes a path
    // starting at (40, 15).
    EXPECT_THAT(result.svgText, HasSubstr("d=\"M 40 15 L 60 15"));
    // Malformed markup throws.
    EXPECT_THROW(retypeWith("<svg", {boxOf("SALE", 50, 25, 100, 20)}), std::exception);
}

// Root-space bounds of every shape with an id.
std::map<std::string, geometry::Rect> shapeBounds(const std::string& svg) {
    const XMLDocument parsed = XMLDocument::parse(svg);
    std::set<std::string> ids;
    std::map<std::string, geometry::Rect> bounds;
    // Every leaf here has an id, which the dereference needs; bbox is in root coordinates.
    for (const LeafGeom& leaf : collectLeaves(parsed.root(), ids)) bounds[*leaf.element.attribute("id")] = leaf.bbox;
    return bounds;
}

TEST(LocalRetypeTest, ARevertAfterRetypingGlyphsFromTwoTransformedGroupsRestoresTheirBounds) {
    // The line's glyphs sit in two groups with transforms of their own, the second inheriting its
    // fill; all land in the first group's parent on revert.
    const std::string svg = document(
        "0 0 500 250",
        "<g transform=\"translate(20 5) scale(0.5)\"><rect id=\"a\" x=\"60\" y=\"40\" width=\"40\" height=\"40\" "
        "fill=\"#000000\"/><rect id=\"b\" x=\"120\" y=\"40\" width=\"40\" height=\"40\" fill=\"#000000\"/></g>"
        "<g fill=\"#000000\" transform=\"rotate(90 110 35) translate(0 0)\"><g transform=\"translate(2 -60)\">"
        "<rect id=\"c\" x=\"98\" y=\"85\" width=\"20\" height=\"20\" transform=\"translate(0 3)\"/></g></g>");
    const auto before = shapeBounds(svg);
    ASSERT_EQ(before.size(), 3u);
    // The box covers all three shapes in root space, though they sit under different transforms.
    const LocalRetypeResult result = retypeWith(svg, {boxOf("ABC", 45, 20, 80, 30)});
    ASSERT_EQ(result.recoveredCount, 1);
    EXPECT_EQ(result.regions[0].replacedElementCount, 3);
    // c keeps the place and paint its old groups gave it.
    EXPECT_THAT(result.svgText, HasSubstr("<rect id=\"c\" x=\"98\" y=\"85\" width=\"20\" height=\"20\" "
                                          "transform=\"matrix(0 2 -2 0 364 -156)\" fill=\"#000000\"/>"));

    SVGEdit::SVGEdits revert;
    // Undoes region 0, which should put each shape back at its former root-space bounds.
    revert.revertRetypeIndices = {0};
    const auto after = shapeBounds(SVGEdit::applySVGEdits(result.svgText, revert));
    ASSERT_EQ(after.size(), 3u);
    for (const auto& [id, rect] : before) {
        SCOPED_TRACE(id);
        EXPECT_NEAR(after.at(id).x, rect.x, 1e-3);
        EXPECT_NEAR(after.at(id).y, rect.y, 1e-3);
        EXPECT_NEAR(after.at(id).width, rect.width, 1e-3);
        EXPECT_NEAR(after.at(id).height, rect.height, 1e-3);
    }
}

TEST(LocalRetypeTest, TextInATransformedParentLandsWhereTheGlyphsWere) {
    // The same root-space glyphs under three parents: the live text must render alike in all.
    struct Case {
        const char* name;
        std::string transform;
        geometry::AffineTransform toLocal;
    };
    // Each toLocal is the inverse of its group transform. translate(20 10) scale(0.5) inverts to
    // scale 2 with offset (-40, -20), and the stretch inverts to half height.
    const Case cases[] = {
        {"plain", "", {}},
        {"translated and scaled", "translate(20 10) scale(0.5)", {2, 0, 0, 2, -40, -20}},
        {"stretched", "matrix(1 0 0 2 0 0)", {1, 0, 0, 0.5, 0, 0}},
    };
    std::vector<std::vector<float>> renders;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string glyphs;
        for (int i = 0; i < 4; ++i) {
            // Glyph origins and sizes go through the inverse, so the root-space glyphs are the
            // same 20 x 20 squares at x 50, 75, 100 and 125 in every case. Sizes use only a and d,
            // which suffices with no rotation or skew.
            const geometry::Point p = c.toLocal.apply({50.0 + 25 * i, 25});
            glyphs += rect(p.x, p.y, 20 * c.toLocal.a, 20 * c.toLocal.d);
        }
        const std::string group = c.transform.empty() ? "<g>" : "<g transform=\"" + c.transform + "\">";
        const LocalRetypeResult result = retypeWith(document("0 0 500 250", group + glyphs + "</g>"),
                                                    {boxOf("Ship", 50, 25, 100, 20, 5)});
        ASSERT_EQ(result.recoveredCount, 1);
        const RenderedRGBA rendered = FerroxVecBridge::renderSVGRGBA(result.svgText, 500, 250, "#ffffff", false);
        std::vector<float> rgb;
        // The alpha byte is dropped, leaving three channels per pixel for the comparison.
        for (std::size_t i = 0; i < rendered.pixels.size(); i += 4) rgb.insert(rgb.end(), &rendered.pixels[i], &rendered.pixels[i] + 3);
        renders.push_back(std::move(rgb));
    }
    // SSIM above 0.99 means the text rendered nearly alike under each parent.
    EXPECT_GT(Scoring::computeSSIM(renders[0], renders[1], 500, 250, 3), 0.99);
    EXPECT_GT(Scoring::computeSSIM(renders[0], renders[2], 500, 250, 3), 0.99);
}

TEST(LocalRetypeTest, RetypesRenderedLetteringAndLeavesItsOwnOutputAlone) {
    // HELLO in Liberation Sans Bold, drawn, then outlined into glyph paths as a trace would.
    const std::string live = testing_support::letteringSVG("HELLO", 512, 160, 60, 110, 64, "Liberation Sans", 700,
                                                           "#111111");
    const RGBAImage image = testing_support::render(live, 512, 160, "#ffffff");
    // Turns the live text into glyph paths, giving the engine vector lettering to find.
    const std::string traced = TextOutliner::outlineAllText(live, false).svgText;

    // No boxes are passed, so this path does its own recognition and font matching on the image.
    const LocalRetypeResult first = retype(traced, image);
    ASSERT_EQ(first.recoveredCount, 1) << testing::PrintToString(first.warnings);
    EXPECT_EQ(first.skippedCount, 0);
    EXPECT_EQ(first.regions[0].fontFamily, "Liberation Sans");
    EXPECT_EQ(first.regions[0].fontWeight, 700);
    EXPECT_THAT(first.svgText, HasSubstr("font-family=\"Liberation Sans\""));
    EXPECT_THAT(first.svgText, HasSubstr("font-weight=\"700\""));
    EXPECT_THAT(first.svgText, HasSubstr("data-ocr=\"HELLO\""));
    EXPECT_THAT(first.svgText, testing::ContainsRegex(">HELLO</text>"));

    // A second pass on the output still finds the word but replaces nothing. The backup group
    // comes through verbatim.
    const LocalRetypeResult second = retype(first.svgText, image);
    EXPECT_EQ(second.recoveredCount, 0);
    EXPECT_EQ(second.skippedCount, 1);
    const std::string backup = elementMarkup(first.svgText, "<g id=\"retype-orig-0\"", "</g>");
    ASSERT_FALSE(backup.empty());
    EXPECT_THAT(second.svgText, HasSubstr(backup));
}

TEST(LocalRetypeRecordsTest, RecordsRoundTripThroughTheirJSONKeysAndRequireEveryKey) {
    const RecognizedTextBox box{"Hi", 0.5, 1, 2, 3, 4, -1.5, {0.1, 0.2, 0.3, 0.4}};
    const nlohmann::json boxJSON = box;
    // Keys are snake_case and dumped in alphabetical order, and whole numbers stored as doubles
    // print as 4.0.
    EXPECT_EQ(boxJSON.dump(),
              "{\"baseline_angle_degrees\":-1.5,\"confidence\":0.5,\"height\":4.0,\"normalized_box\":[0.1,0.2,0.3,"
              "0.4],\"text\":\"Hi\",\"width\":3.0,\"x\":1.0,\"y\":2.0}");
    EXPECT_EQ(boxJSON.get<RecognizedTextBox>(), box);

    LocalRetypeResult result;
    result.svgText = "<svg/>";
    result.recoveredCount = 1;
    result.skippedCount = 2;
    result.regions = {{0, "retype-text-0", "retype-orig-0", "Hi", "Liberation Sans", 700,
                       {{"Liberation Sans", 700, 0.9}}, "#000000", 28, 48, 46, 4, 0, 0.9}};
    result.warnings = {"w"};
    const nlohmann::json resultJSON = result;
    EXPECT_EQ(resultJSON.at("regions").at(0).at("font_candidates").at(0).at("font_family"), "Liberation Sans");
    // Each key the region record must write is checked.
    for (const char* key : {"index", "text_id", "backup_group_id", "font_weight", "foreground_hex", "font_size",
                            "replaced_element_count", "baseline_angle_degrees", "match_score"}) {
        EXPECT_TRUE(resultJSON.at("regions").at(0).contains(key)) << key;
    }
    EXPECT_EQ(resultJSON.get<LocalRetypeResult>(), result);

    nlohmann::json missing = boxJSON;
    missing.erase("normalized_box");
    // Reading gives no defaults, so a missing key throws.
    EXPECT_THROW(missing.get<RecognizedTextBox>(), nlohmann::json::exception);
    missing = resultJSON;
    missing.erase("skipped_count");
    EXPECT_THROW(missing.get<LocalRetypeResult>(), nlohmann::json::exception);
}

}  // namespace
}  // namespace qv::LocalRetypeEngine
