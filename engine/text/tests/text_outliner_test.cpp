/*
 * Tests outlineAllText on small SVG documents: each test builds a document, outlines it and checks
 * the result's counts, its fallback flag and the rewritten markup. Most checks parse the output
 * again with OutlinedDocument and measure the bounding boxes of the generated paths. In the
 * Liberation Mono cases a glyph advances 6 units at size 10, so the expected offsets are small
 * sums of 6 plus the given x, dx and spacing, checked within kWritten per position. Other tests
 * cover which texts stay live, per-tspan paint, concurrent calls, parse errors and the JSON form
 * of the result.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <thread>

#include "base/fonts/font_database.h"
#include "base/regex/regex.h"
#include "base/svg/svg_path_geometry.h"
#include "base/svg/svg_repair_error.h"
#include "base/svg/xml_helpers.h"
#include "engine/text/text_outliner.h"

namespace qv {
// Lets gtest print all four result fields when an EXPECT_EQ on whole results fails, instead of raw
// bytes.
void PrintTo(const TextOutlineResult& result, std::ostream* out) {
    *out << "{" << result.svgText << ", " << result.outlinedTextCount << ", " << result.generatedPathCount << ", "
         << result.usedFerroxFallback << "}";
}
}  // namespace qv

namespace qv::TextOutliner {
namespace {

// Path data carries two decimals, so positions read back from it are off by up to one hundredth.
constexpr double kWritten = 0.0101;

std::string svgDocument(const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 200 100\">" + body + "</svg>";
}

// Every test in this file outlines with the second argument true unless it says otherwise.
TextOutlineResult outline(const std::string& body) { return outlineAllText(svgDocument(body), true); }

// Parses outliner output and keeps every path element in document order, so box(i) measures the
// i-th generated path, one per glyph in these documents.
struct OutlinedDocument {
    XMLDocument document;
    std::vector<XMLElement> paths;

    explicit OutlinedDocument(const std::string& svg) : document(XMLDocument::parse(svg)) {
        for (const XMLElement& e : XMLHelpers::allDescendants(document.root())) {
            if (e.localName() == "path") paths.push_back(e);
        }
    }
    // at() and value() make an out-of-range index, unparsable data or a missing box an error,
    // rather than a zero rectangle.
    PathRect box(std::size_t i) const {
        return SVGPathGeometry::parseSVGPathData(paths.at(i).attribute("d").value())->pathBoundingBox().value();
    }
    // Copies every element of every path into one SVGPath, so the box spans the whole run of
    // glyphs; anchor and baseline tests compare this box.
    PathRect allBox() const {
        SVGPath all;
        for (const XMLElement& path : paths) {
            const SVGPath glyph = SVGPathGeometry::parseSVGPathData(*path.attribute("d")).value();
            for (const auto& element : glyph.elements()) {
                switch (element.kind) {
                case SVGPath::Kind::MoveTo: all.moveTo(element.points[0]); break;
                case SVGPath::Kind::LineTo: all.lineTo(element.points[0]); break;
                case SVGPath::Kind::QuadCurveTo: all.quadTo(element.points[0], element.points[1]); break;
                case SVGPath::Kind::CurveTo: all.curveTo(element.points[0], element.points[1], element.points[2]); break;
                case SVGPath::Kind::CloseSubpath: all.closeSubpath(); break;
                }
            }
        }
        return all.pathBoundingBox().value();
    }
};

// Names come back in stored order, and the expectations below compare that order exactly.
std::vector<std::string> attributeNames(const XMLElement& element) {
    std::vector<std::string> names;
    for (const auto& attribute : element.attributes()) names.push_back(attribute.name);
    return names;
}

// A monospace face at size 10 gives every glyph the same 6-unit advance, which the offsets below
// are worked from.
const std::string kMono = "font-family=\"Liberation Mono\" font-size=\"10\"";

// Text inside defs is not drawn, so nothing is outlined and the input comes back unchanged: the
// XML declaration, single quotes and the explicit rect end tag all survive.
TEST(TextOutlinerTest, DocumentsWithoutTextComeBackByteForByte) {
    const std::string svg =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<svg xmlns='http://www.w3.org/2000/svg'>\n  <rect "
        "width='4' height='4'></rect><defs><text>kept</text></defs>\n</svg>\n";
    EXPECT_EQ(outlineAllText(svg, true), (TextOutlineResult{svg, 0, 0, false}));
}

TEST(TextOutlinerTest, HiBecomesABlackGroupOfTwoGlyphs) {
    const std::string svg =
        "<?xml version=\"1.0\"?>\n<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 40\"><rect "
        "width=\"1\" height=\"1\"></rect><text x=\"10\" y=\"20\" font-family=\"Liberation Sans\" "
        "font-size=\"16\">Hi</text></svg>";
    const TextOutlineResult result = outlineAllText(svg, true);
    EXPECT_EQ(result.outlinedTextCount, 1);
    EXPECT_EQ(result.generatedPathCount, 2);
    EXPECT_FALSE(result.usedFerroxFallback);
    // Once text is outlined the document is written out again: the declaration is gone, the empty
    // rect self-closes and the text becomes a group with a black fill.
    EXPECT_TRUE(result.svgText.starts_with("<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 100 40\"><rect "
                                           "width=\"1\" height=\"1\"/><g fill=\"#000000\"><path d=\"M "))
        << result.svgText;
    const OutlinedDocument out(result.svgText);
    ASSERT_EQ(out.paths.size(), 2u);
    const PathRect h = out.box(0), i = out.box(1);
    EXPECT_NEAR(h.x, 10 + 1.3, 0.5);  // H's left side bearing
    EXPECT_NEAR(h.y + h.height, 20, kWritten);
    EXPECT_NEAR(h.height, 16 * 0.688, 0.1);  // cap height
    EXPECT_GT(i.x, h.x + h.width);
    // Numbers carry at most two decimals.
    const Regex longNumber("\\d\\.\\d{3}");
    // Any digit, a point and three more digits would be a number written with a third decimal.
    EXPECT_FALSE(longNumber.search(result.svgText));
}

TEST(TextOutlinerTest, GroupsCarryTheTextsOwnPresentationOnly) {
    const std::string text = "font-size=\"16\">Hi</text>";
    struct Case {
        std::string body;
        std::vector<std::string> attributes;
        std::vector<std::string> values;
    };
    // The fill inherited from an ancestor is not copied. Class, data and font attributes are
    // dropped, and declarations in style become attributes. An empty id is dropped, and the last
    // group gets fill #000000 even though its text set none.
    const Case cases[] = {
        {"<g fill=\"red\"><text " + text + "</g>", {}, {}},
        {"<g style=\"fill:red\"><g><text " + text + "</g></g>", {}, {}},
        {"<text fill=\"blue\" " + text, {"fill"}, {"blue"}},
        {"<text id=\"t1\" class=\"c\" data-x=\"1\" transform=\"translate(5 5)\" style=\"fill: #00f; opacity: 0.5\" "
         "font-family=\"Liberation Serif\" " + text,
         {"id", "transform", "fill", "opacity"},
         {"t1", "translate(5 5)", "#00f", "0.5"}},
        {"<text id=\"\" clip-path=\"url(#c)\" stroke=\"#111\" stroke-width=\"2\" fill-opacity=\".5\" "
         "stroke-opacity=\".25\" mask=\"url(#m)\" " + text,
         {"clip-path", "fill", "stroke", "stroke-width", "fill-opacity", "stroke-opacity"},
         {"url(#c)", "#000000", "#111", "2", ".5", ".25"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const TextOutlineResult result = outline(c.body);
        ASSERT_EQ(result.outlinedTextCount, 1);
        const OutlinedDocument out(result.svgText);
        ASSERT_EQ(out.paths.size(), 2u);
        // The group is the parent of the glyph paths, and it carries the text's presentation.
        const XMLElement group = out.paths[0].parent();
        EXPECT_EQ(attributeNames(group), c.attributes);
        for (std::size_t a = 0; a < c.values.size(); ++a) EXPECT_EQ(group.attribute(c.attributes[a]), c.values[a]);
        // The paths carry only geometry; all paint sits on the group.
        EXPECT_TRUE(attributeNames(out.paths[0]) == std::vector<std::string>{"d"});
    }
}

TEST(TextOutlinerTest, TextsLeftLiveAndWhenTheFallbackDrawsThem) {
    const std::string outlined = "<text font-size=\"16\">Hi</text>";
    const std::string live = "<text>live</text>";
    struct Case {
        std::string body;
        bool outlined;  // the second text too
        bool fallback;
    };
    // Texts inside defs, clipPath, mask, pattern and the gradients, or under display="none" in any
    // letter case, stay live without the fallback. A display inside style does not hide, and a
    // padded value or a data-retype-backup of exactly "true" sends the document to the fallback.
    const Case cases[] = {
        {"<defs>" + live + "</defs>", false, false},
        {"<clipPath id=\"c\">" + live + "</clipPath>", false, false},
        {"<mask id=\"m\">" + live + "</mask>", false, false},
        {"<pattern id=\"p\">" + live + "</pattern>", false, false},
        {"<linearGradient id=\"l\">" + live + "</linearGradient>", false, false},
        {"<radialGradient id=\"r\">" + live + "</radialGradient>", false, false},
        {"<g display=\"none\"><g>" + live + "</g></g>", false, false},
        {"<g display=\"NONE\">" + live + "</g>", false, false},
        {"<g style=\"display:none\">" + live + "</g>", true, false},  // only the attribute hides
        {"<g display=\" none \">" + live + "</g>", false, true},       // the visibility check does not trim
        {"<g data-retype-backup=\"true\">" + live + "</g>", false, true},
        {"<g data-retype-backup=\"TRUE\">" + live + "</g>", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        // The leading text is outlined in every case, so the count is 1 or 2.
        const TextOutlineResult result = outline(outlined + c.body);
        EXPECT_EQ(result.outlinedTextCount, c.outlined ? 2 : 1);
        EXPECT_EQ(result.usedFerroxFallback, c.fallback);
        // With the fallback the output comes from the library, so this table checks for live text
        // only when there is no fallback.
        if (!c.fallback) {
            EXPECT_EQ(result.svgText.find("<text") != std::string::npos, !c.outlined);
        }
    }
}

TEST(TextOutlinerTest, EmptyTextsGoAndTextsWithoutOutlinesStay) {
    // Whitespace, empty text and text holding only a and textPath children each count as outlined.
    // They yield no paths and disappear, leaving a self-closing svg.
    const TextOutlineResult blank = outline("<text> \n\t </text><text/><text><a>x</a><textPath>y</textPath></text>");
    EXPECT_EQ(blank, (TextOutlineResult{"<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 200 100\"/>", 3, 0, false}));

    // A zero-width space has no outline: the text stays live and the library draws the document.
    const std::string zeroWidth = "<text font-size=\"16\">\xe2\x80\x8b</text>";
    const TextOutlineResult drawn = outline(zeroWidth);
    EXPECT_TRUE(drawn.usedFerroxFallback);
    EXPECT_EQ(drawn.outlinedTextCount, 0);
    EXPECT_EQ(drawn.generatedPathCount, 0);
    EXPECT_EQ(drawn.svgText.find("<text"), std::string::npos);
    // With false the same document comes back untouched, with no fallback.
    const TextOutlineResult kept = outlineAllText(svgDocument(zeroWidth), false);
    EXPECT_EQ(kept, (TextOutlineResult{svgDocument(zeroWidth), 0, 0, false}));
}

TEST(TextOutlinerTest, AnchorsAndBaselinesPlaceTheChunk) {
    auto box = [](const std::string& attributes) {
        return OutlinedDocument(outline("<text x=\"100\" y=\"50\" " + kMono + " " + attributes + ">abcd</text>").svgText)
            .allBox();
    };
    const PathRect start = box("");
    EXPECT_NEAR(start.x - box("text-anchor=\"middle\"").x, 12, 2 * kWritten);  // half of four 6 px advances
    EXPECT_NEAR(start.x - box("style=\"text-anchor:end\"").x, 24, 2 * kWritten);

    // The expected shifts come from the same font's shaped-line metrics, so they follow whatever
    // ascent and descent it reports.
    const auto font = *fonts::FontDatabase::shared().resolveFont("Liberation Mono", 10, 400, false);
    const fonts::LineSegment segment{"abcd", font};
    const fonts::ShapedLine line = fonts::FontDatabase::shared().shapeLine({&segment, 1});
    const std::pair<const char*, double> baselines[] = {
        {"central", (line.ascent - line.descent) / 2}, {"middle", (line.ascent - line.descent) / 2},
        {"hanging", line.ascent},  {"text-before-edge", line.ascent},
        {"ideographic", -line.descent}, {"text-after-edge", -line.descent},
        {"alphabetic", 0},         {"mathematical", 0},
    };
    // down is how far the whole box moves toward larger y relative to the alphabetic default; for
    // example, hanging moves it by the full ascent.
    for (const auto& [baseline, down] : baselines) {
        EXPECT_NEAR(box(std::string("dominant-baseline=\"") + baseline + "\"").y - start.y, down, 2 * kWritten) << baseline;
    }
}

TEST(TextOutlinerTest, LetterSpacingWidensTheGapsBetweenGlyphs) {
    const OutlinedDocument plain(outline("<text x=\"100\" y=\"50\" " + kMono + " text-anchor=\"end\">abcde</text>").svgText);
    const OutlinedDocument spaced(
        outline("<text x=\"100\" y=\"50\" " + kMono + " text-anchor=\"end\" letter-spacing=\"2\">abcde</text>").svgText);
    ASSERT_EQ(spaced.paths.size(), 5u);
    // For glyph 4 the shift is -8 + 8 = 0: with end anchoring the last glyph keeps its place, so
    // spacing is added between glyphs and not after the last one.
    for (std::size_t k = 0; k < 5; ++k) {
        // Ending at x, the word starts 8 further left (four gaps), and glyph k then moves 2k right.
        EXPECT_NEAR(spaced.box(k).x - plain.box(k).x, -8.0 + 2.0 * static_cast<double>(k), 2 * kWritten) << k;
    }
}

TEST(TextOutlinerTest, TspansStartChunksShiftGlyphsAndPaintThemselves) {
    auto boxes = [](const std::string& content) {
        return OutlinedDocument(outline("<text x=\"10\" y=\"20\" " + kMono + ">" + content + "</text>").svgText);
    };
    const OutlinedDocument base = boxes("abcd");
    const OutlinedDocument chunk = boxes("ab<tspan x=\"50\" text-anchor=\"end\">cd</tspan>");
    // In base, c starts at 10 + 2·6 = 22. The anchored chunk "cd" is 12 wide and ends at 50, so it
    // starts at 38, and 38 − 22 = 16.
    EXPECT_NEAR(chunk.box(2).x - base.box(2).x, 50 - 12 - 22, 2 * kWritten);  // ends at 50
    // Glyphs before the new chunk are not moved by it.
    EXPECT_NEAR(chunk.box(1).x, base.box(1).x, 2 * kWritten);
    const OutlinedDocument lowered = boxes("ab<tspan dy=\"5\">c</tspan>d");
    EXPECT_NEAR(lowered.box(2).y - base.box(2).y, 5, 2 * kWritten);
    EXPECT_NEAR(lowered.box(2).x, base.box(2).x, 2 * kWritten);
    EXPECT_NEAR(lowered.box(3).y - base.box(3).y, 5, 2 * kWritten);  // the shift holds to the chunk's end
    // A chunk that sets only y continues from where the previous one ended, without its shifts.
    const OutlinedDocument continued = boxes("ab<tspan dx=\"7\">c</tspan><tspan y=\"40\">d</tspan>");
    // The dx moves c by 7.
    EXPECT_NEAR(continued.box(2).x - base.box(2).x, 7, 2 * kWritten);
    // d starts its chunk at the base x and not 7 further right, because chunk positions drop the
    // earlier dx.
    EXPECT_NEAR(continued.box(3).x, base.box(3).x, 2 * kWritten);
    // y moves from 20 to 40.
    EXPECT_NEAR(continued.box(3).y - base.box(3).y, 20, 2 * kWritten);
    // A tspan that opens the text places it as a later chunk's would.
    const OutlinedDocument opening(outline("<text " + kMono + "><tspan x=\"30\" y=\"40\" dx=\"2\">a</tspan>b</text>").svgText);
    // The text has no x, so a starts at 30 + 2 = 32, which is 22 right of base's 10; y 40 is 20
    // below base's 20.
    EXPECT_NEAR(opening.box(0).x - base.box(0).x, 22, 2 * kWritten);
    EXPECT_NEAR(opening.box(0).y - base.box(0).y, 20, 2 * kWritten);
    const OutlinedDocument shifted(outline("<text x=\"10\" y=\"20\" " + kMono + "><tspan dx=\"3\">a</tspan>b</text>").svgText);
    // A dx on an opening tspan moves its first glyph by 3.
    EXPECT_NEAR(shifted.box(0).x - base.box(0).x, 3, 2 * kWritten);

    // Paint set on a tspan is written on that glyph's path: fill, stroke and fill-opacity appear,
    // and the tspan's opacity does not.
    const OutlinedDocument painted = boxes("<tspan fill=\"red\">a</tspan><tspan fill=\"blue\" stroke=\"#000\" "
                                           "fill-opacity=\".5\" opacity=\".3\">b</tspan>c");
    ASSERT_EQ(painted.paths.size(), 3u);
    EXPECT_EQ(attributeNames(painted.paths[0]), (std::vector<std::string>{"d", "fill"}));
    EXPECT_EQ(attributeNames(painted.paths[1]), (std::vector<std::string>{"d", "fill", "stroke", "fill-opacity"}));
    // c, outside any tspan, keeps only d and takes its paint from the group.
    EXPECT_EQ(attributeNames(painted.paths[2]), (std::vector<std::string>{"d"}));
    const OutlinedDocument same(
        outline("<text fill=\"red\" " + kMono + ">a<tspan fill=\"red\">b</tspan></text>").svgText);
    // A tspan fill equal to the text's own fill is not repeated on the path.
    EXPECT_EQ(attributeNames(same.paths[1]), (std::vector<std::string>{"d"}));
}

TEST(TextOutlinerTest, ThreadsOutliningAtOnceAgree) {
    // A mixed run with a bold tspan makes each call resolve and shape more than one face.
    const std::string svg = svgDocument("<text x=\"5\" y=\"30\" font-family=\"DejaVu Serif\" font-size=\"20\">Th\xe2\x98\x83" "ads "
                                        "<tspan font-weight=\"bold\">at once</tspan></text>");
    const TextOutlineResult expected = outlineAllText(svg, true);
    std::vector<TextOutlineResult> results(4);
    std::vector<std::thread> threads;
    // Each thread writes only its own result slot; the document string is shared and only read.
    for (auto& result : results) threads.emplace_back([&] { result = outlineAllText(svg, true); });
    for (auto& thread : threads) thread.join();
    // Every concurrent result must equal the one produced alone, byte for byte and count for
    // count.
    for (const auto& result : results) EXPECT_EQ(result, expected);
}

TEST(TextOutlinerTest, UnreadableDocumentsFail) {
    try {
        // The text element is never closed, so parsing fails before any outlining.
        outlineAllText("<svg><text>", true);
        // Reached only when no exception is thrown.
        FAIL() << "no error";
    } catch (const SVGRepairError& error) {
        EXPECT_EQ(error.kind(), SVGRepairError::Kind::xmlParseFailed);
        EXPECT_TRUE(std::string(error.what()).starts_with("SVG XML parse failed: ")) << error.what();
    }
}

TEST(TextOutlinerTest, ResultsAreJSONWithFourKeysInOrder) {
    const TextOutlineResult result{"<svg/>", 2, 7, true};
    // ordered_json keeps insertion order, so the dump below also checks the order of the keys.
    const nlohmann::ordered_json json = result;
    EXPECT_EQ(json.dump(),
              R"({"svg_text":"<svg/>","outlined_text_count":2,"generated_path_count":7,"used_ferrox_fallback":true})");
    // Converting to JSON and back gives an equal result.
    EXPECT_EQ(nlohmann::json(result).get<TextOutlineResult>(), result);
    // A document without used_ferrox_fallback is rejected, not filled in with a default.
    EXPECT_THROW(nlohmann::json::parse(R"({"svg_text":"","outlined_text_count":0,"generated_path_count":0})")
                     .get<TextOutlineResult>(),
                 nlohmann::json::exception);
}

}  // namespace
}  // namespace qv::TextOutliner
