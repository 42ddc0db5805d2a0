/*
 * Tests fabrication_prepare_cut_ready, which reads an SVG string and returns a rebuilt SVG string
 * shaped by FabricationOptions. The cases cover closing open paths, writing shapes as absolute d
 * paths, moving a viewBox to the origin, and carrying live text inside a mapping group or
 * outlining it into its layer. They also cover stripping a front plate and simplifying paths.
 * Every output passes through prepared, which also requires it to pass the strict XML check. A
 * failed read throws a FabricationError whose message starts with the stage that failed.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include "vec/fabrication/cut_ready.h"
#include "vec/fabrication/fabrication_document.h"
#include "strict_xml.h"

namespace qv::fabrication {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Wraps body in an svg root, 100 by 100 unless a size is given.
std::string svg(const std::string& body, const std::string& size = "width=\"100\" height=\"100\"") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + size + ">" + body + "</svg>";
}

// Every prepared document must open in strict readers too.
std::string prepared(const std::string& text, FabricationOptions options = {}) {
    std::string out = fabrication_prepare_cut_ready(text, options);
    // Uses EXPECT rather than ASSERT so the caller still gets the output to inspect.
    EXPECT_EQ(testing::strict_xml_problems(out), "") << out;
    return out;
}

// With default options the open path gains a Z, the stroke is kept and each rect is rewritten as
// an absolute path.
TEST(CutReady, DefaultsOnlyCloseOpenPaths) {
    const std::string out = prepared(svg(
        "<path d=\"M0 0 L10 0 L10 10\" fill=\"#ff0000\"/>"
        "<rect x=\"20\" width=\"30\" height=\"30\" fill=\"#00ff00\" stroke=\"#000000\"/>"
        "<rect x=\"30\" width=\"30\" height=\"30\" fill=\"#00ff00\"/>"));
    EXPECT_THAT(out, HasSubstr("d=\"M 0 0 L 10 0 L 10 10 Z\""));
    EXPECT_THAT(out, HasSubstr("stroke=\"#000000\""));
    EXPECT_THAT(out, HasSubstr("d=\"M 30 0 L 60 0 L 60 30 L 30 30 Z\""));
}

// The viewBox starts at -50,-50, so the rect at -50,-50 lands at 0,0. The output is byte-identical
// with normalize_viewbox turned off.
TEST(CutReady, MovesAnOffsetViewBoxToTheOriginWhateverNormalizeViewboxSays) {
    const std::string input =
        svg("<rect x=\"-50\" y=\"-50\" width=\"10\" height=\"10\"/>", "width=\"100\" height=\"100\" viewBox=\"-50 -50 100 100\"");
    FabricationOptions off;
    off.normalize_viewbox = false;
    const std::string out = prepared(input);
    EXPECT_EQ(out, prepared(input, off));
    EXPECT_THAT(out, HasSubstr("viewBox=\"0.00 0.00 100.00 100.00\""));
    EXPECT_THAT(out, HasSubstr("d=\"M 0 0 L 10 0 L 10 10 L 0 10 Z\""));
}

// Mapping the viewBox 10 20 100 50 onto 200x100 gives scale 2 and translate(-10 -20), which wraps
// the text copied verbatim. When the viewBox matches the size, or there is none, the text follows
// the drawing at the end of the root with no wrapper.
TEST(CutReady, CarriesLiveTextMappedLikeTheDrawing) {
    const std::string text = "<text x=\"12\" y=\"30\" font-size=\"10\">Hi</text>";
    const std::string scaled = prepared(svg(text, "width=\"200\" height=\"100\" viewBox=\"10 20 100 50\""));
    EXPECT_THAT(scaled, HasSubstr("<g id=\"preserved-text\" transform=\"scale(2.000000 2.000000) "
                                  "translate(-10.0000 -20.0000)\">\n  " + text + "\n  </g>"));
    for (const char* size : {"width=\"200\" height=\"100\" viewBox=\"0 0 200 100\"", "width=\"200\" height=\"100\""}) {
        const std::string bare = prepared(svg(text, size));
        EXPECT_THAT(bare, HasSubstr("\n  " + text + "\n</svg>")) << size;
        EXPECT_THAT(bare, Not(HasSubstr("preserved-text"))) << size;
    }
}

// Ancestor transforms are carried as wrapper groups in order, and the group with an id but no
// transform is dropped. Single-quoted attributes are rewritten with double quotes, and the escaped
// ampersand stays escaped. Text inside defs and text with display none are not carried.
TEST(CutReady, CarriedTextKeepsItsAncestorsTransformsAndSkipsHiddenText) {
    const std::string out = prepared(svg(
        "<g transform=\"translate(40 0)\"><g id=\"plain\"><g transform='scale(2) rotate(5 1 1)'>"
        "<text x=\"1\" y=\"20\">A&amp;B</text></g></g></g>"
        "<defs><text>in defs</text></defs><text display=\"none\">hidden</text>",
        "width=\"200\" height=\"100\" viewBox=\"10 20 100 50\""));
    EXPECT_THAT(out, HasSubstr("<g id=\"preserved-text\" transform=\"scale(2.000000 2.000000) translate(-10.0000 -20.0000)\">\n"
                               "  <g transform=\"translate(40 0)\"><g transform=\"scale(2) rotate(5 1 1)\">"
                               "<text x=\"1\" y=\"20\">A&amp;B</text></g></g>\n  </g>"));
    EXPECT_THAT(out, Not(HasSubstr("in defs")));
    EXPECT_THAT(out, Not(HasSubstr("hidden")));
}

// With outline_text on, no text element remains, and the glyphs become black-filled paths inside a
// group that keeps the layer's id.
TEST(CutReady, OutlinedTextBecomesFilledShapesOfItsLayer) {
    FabricationOptions options;
    options.outline_text = true;
    const std::string out = prepared(svg("<g id=\"words\"><text x=\"5\" y=\"50\" font-size=\"30\">Hi</text></g>"), options);
    EXPECT_THAT(out, Not(HasSubstr("<text")));
    EXPECT_THAT(out, HasSubstr("<g id=\"words\">\n    <path fill=\"#000000\" d=\"M "));
}

// strip_background removes only full-page shapes at the front of the drawing, whatever their
// layer's name. A shape 150 of 200 wide is too narrow, and a shape in second place or a circle
// stays. A front run of full shapes all goes, but a smaller shape breaks the run. A shape that is
// only the plate leaves no group at all.
TEST(CutReady, StripsOnlyAPlateAtTheFront) {
    struct Case {
        const char* name;
        std::string body;
        std::string size;
        std::vector<std::string> kept;  // ids of the shapes left, in order
    };
    const std::string wide = "width=\"200\" height=\"100\"";
    const std::string square = "width=\"100\" height=\"100\"";
    auto rect = [](const char* id, double x, double y, double w, double h) {
        return "<rect id=\"" + std::string(id) + "\" x=\"" + std::to_string(x) + "\" y=\"" + std::to_string(y) +
               "\" width=\"" + std::to_string(w) + "\" height=\"" + std::to_string(h) + "\"/>";
    };
    const Case cases[] = {
        {"bg layer nearly full", "<g id=\"BG\">" + rect("a", 1, 1, 198, 98) + "</g>" + rect("b", 5, 5, 5, 5), wide, {"b"}},
        {"too narrow", "<g id=\"BG\">" + rect("a", 0, 0, 150, 100) + "</g>" + rect("b", 5, 5, 5, 5), wide, {"a", "b"}},
        {"background run",
         "<g id=\"background\">" + rect("a", 0, 0, 200, 100) + rect("b", 0, 0, 200, 100) + rect("c", 0, 0, 200, 100) +
             "</g>" + rect("d", 5, 5, 5, 5),
         wide,
         {"d"}},
        {"background run broken",
         "<g id=\"background\">" + rect("a", 0, 0, 200, 100) + rect("b", 0, 0, 20, 10) + rect("c", 0, 0, 200, 100) +
             "</g>",
         wide,
         {"b", "c"}},
        {"any layer", "<g id=\"layer-0\">" + rect("a", 0, 0, 100, 100) + "</g>" + rect("b", 5, 5, 5, 5), square, {"b"}},
        {"second place", rect("a", 5, 5, 5, 5) + rect("b", 0, 0, 100, 100), square, {"a", "b"}},
        {"badge drawn first", "<circle id=\"a\" cx=\"50\" cy=\"50\" r=\"50\"/>" + rect("b", 5, 5, 5, 5), square, {"a", "b"}},
        {"ring with a hole counts as filled",
         "<path id=\"a\" fill-rule=\"evenodd\" d=\"M0 0 H100 V100 H0 Z M10 10 H90 V90 H10 Z\"/>" + rect("b", 5, 5, 5, 5),
         square,
         {"b"}},
        {"only the plate", rect("a", 0, 0, 100, 100), square, {}},
    };
    FabricationOptions options;
    options.strip_background = true;
    for (const auto& c : cases) {
        const std::string out = prepared(svg(c.body, c.size), options);
        std::vector<std::string> kept;
        // Collects the id of every path element in output order. The 10 is the length of the
        // search prefix.
        for (size_t at = out.find("<path id=\""); at != std::string::npos; at = out.find("<path id=\"", at + 1))
            kept.push_back(out.substr(at + 10, out.find('"', at + 10) - at - 10));
        EXPECT_EQ(kept, c.kept) << c.name;
        if (c.kept.empty()) EXPECT_THAT(out, Not(HasSubstr("<g"))) << c.name;
    }
}

TEST(CutReady, SimplifiesEveryFinalPathOnlyForAPositiveTolerance) {
    // a circle of 64 short cubics and a square: only the circle has nodes to lose
    std::string circle = "M 90 50";
    // k is the same arc control-point distance used for a 64-cubic circle, here with radius 40
    // centred at 50,50.
    const double pi = 3.14159265358979323846, k = 4.0 / 3.0 * std::tan(pi / 128) * 40;
    for (int i = 0; i < 64; ++i) {
        const double a0 = 2 * pi * i / 64, a1 = 2 * pi * (i + 1) / 64;
        auto point = [](double x, double y) { return " " + std::to_string(x) + " " + std::to_string(y); };
        circle += " C" + point(50 + 40 * std::cos(a0) - k * std::sin(a0), 50 + 40 * std::sin(a0) + k * std::cos(a0)) +
                  point(50 + 40 * std::cos(a1) + k * std::sin(a1), 50 + 40 * std::sin(a1) - k * std::cos(a1)) +
                  point(50 + 40 * std::cos(a1), 50 + 40 * std::sin(a1));
    }
    const std::string input = svg("<path d=\"" + circle + "\"/><rect x=\"1\" y=\"1\" width=\"5\" height=\"5\"/>");
    const std::string untouched = prepared(input);
    // Tolerances of zero, negative and NaN must each give output byte-identical to the defaults.
    for (double tolerance : {0.0, -1.0, std::nan("")}) {
        FabricationOptions options;
        options.simplify_tolerance = tolerance;
        EXPECT_EQ(prepared(input, options), untouched) << tolerance;
    }
    FabricationOptions options;
    options.simplify_tolerance = 0.5;
    const std::string simplified = prepared(input, options);
    // At 0.5 the output shrinks more than fourfold but still uses cubics, and the square's four
    // corners survive unchanged.
    EXPECT_LT(simplified.size() * 4, untouched.size());
    EXPECT_THAT(simplified, HasSubstr(" C "));
    EXPECT_THAT(simplified, HasSubstr("d=\"M 1 1 L 6 1 L 6 6 L 1 6 Z\""));
}

// Each input fails at a different read: a DTD is refused by the XML parser, an unclosed g fails
// XML parsing, and a well-formed root that is not svg fails the SVG parse. Only the message prefix
// is compared, and ADD_FAILURE records any input that throws nothing.
TEST(CutReady, ReportsTheFirstFailingRead) {
    const std::pair<std::string, std::string> cases[] = {
        {"<!DOCTYPE svg><svg xmlns=\"http://www.w3.org/2000/svg\"/>", "SVG XML parse failed: XML with DTD detected"},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"><g></svg>", "SVG XML parse failed: "},
        {"<html/>", "SVG parse failed: "},
    };
    for (const auto& [text, message] : cases) {
        try {
            prepared(text);
            ADD_FAILURE() << text;
        } catch (const FabricationError& error) {
            EXPECT_THAT(error.what(), ::testing::StartsWith(message)) << text;
        }
    }
}

}  // namespace
}  // namespace qv::fabrication
