/*
 * Checks the editability metrics that fabrication_compute_editability derives from an SVG string:
 * counts of paths, anchor nodes, primitive kinds, named layers, live text, embedded rasters and
 * open paths, the share of curved segments, a readiness flag and a weighted score. Each test
 * builds a small document on a fixed 100 by 100 canvas and compares single fields or the whole
 * score against worked formulas. The last tests cover the errors raised for a bad root element and
 * the key order of the JSON form that editability_metrics_to_json returns.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>

#include <nlohmann/json.hpp>

#include "vec/fabrication/editability.h"
#include "vec/fabrication/fabrication_document.h"

namespace qv::fabrication {
namespace {

// Every document is 100 by 100, so the size term changes only through the body's length.
std::string svg(const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\">" + body + "</svg>";
}

TEST(Editability, ARectangleInANamedGroup) {
    // A rectangle gives one path of four anchor nodes and no curves, and the id "logo" makes its
    // group one semantic layer.
    const auto m = fabrication_compute_editability(svg("<g id=\"logo\"><rect width=\"10\" height=\"10\"/></g>"));
    EXPECT_EQ(m.path_count, 1u);
    EXPECT_EQ(m.anchor_node_count, 4u);
    EXPECT_EQ(m.cubic_curve_ratio, 0.0);
    EXPECT_EQ(m.primitive_diversity, 1u);
    EXPECT_EQ(m.semantic_layer_count, 1u);
    EXPECT_TRUE(m.cricut_ready_pass);
    // The exact score for one plain, named, ready rectangle; the next test's 0.67 shows that the
    // layer adds 0.0899 here.
    EXPECT_DOUBLE_EQ(m.editability_score, 0.7599);
}

TEST(Editability, GroupsWithoutAUsableIdAreNoLayers) {
    // A group with no id, or an id of spaces only, is not a semantic layer.
    for (const char* group : {"<g>", "<g id=\"   \">"}) {
        const auto m = fabrication_compute_editability(svg(std::string(group) + "<rect width=\"10\" height=\"10\"/></g>"));
        EXPECT_EQ(m.semantic_layer_count, 0u) << group;
        EXPECT_DOUBLE_EQ(m.editability_score, 0.67) << group;
    }
}

TEST(Editability, CurveRatioCountsCurvedDrawingSegments) {
    // A circle counts as curves only, giving a ratio of 1.
    EXPECT_EQ(fabrication_compute_editability(svg("<circle cx=\"50\" cy=\"50\" r=\"20\"/>")).cubic_curve_ratio, 1.0);
    // The line and the cubic count as drawing segments and the closing Z does not, so the ratio is
    // 1 of 2.
    EXPECT_EQ(fabrication_compute_editability(svg("<path d=\"M0 0 L10 0 C 20 0 20 10 10 10 Z\"/>")).cubic_curve_ratio, 0.5);
}

TEST(Editability, TextAloneKeepsTheScoreAboveZero) {
    // Text alone gives no paths, yet the score stays positive and finite, so a zero path count
    // must not give a division by zero or NaN.
    const auto text = fabrication_compute_editability(svg("<text x=\"5\" y=\"20\">Hi</text>"));
    EXPECT_EQ(text.path_count, 0u);
    EXPECT_EQ(text.live_text_count, 1u);
    EXPECT_GT(text.editability_score, 0.0);
    EXPECT_TRUE(std::isfinite(text.editability_score));
    EXPECT_FALSE(text.cricut_ready_pass);
    // An empty document scores 0, with a ratio of 0 rather than 0/0.
    const auto empty = fabrication_compute_editability(svg(""));
    EXPECT_EQ(empty.editability_score, 0.0);
    EXPECT_EQ(empty.cubic_curve_ratio, 0.0);
}

TEST(Editability, OpenPathsPassWhenClosingFixesThem) {
    // An open polyline is counted as open, yet the ready flag still holds, since closing would
    // repair it.
    const auto open = fabrication_compute_editability(
        svg("<polyline points=\"0,0 50,0 50,50\" fill=\"none\" stroke=\"black\"/>"));
    EXPECT_EQ(open.open_paths, 1u);
    EXPECT_TRUE(open.cricut_ready_pass);
    // An embedded image clears the ready flag even next to a plain rectangle.
    const auto image = fabrication_compute_editability(
        svg("<rect width=\"10\" height=\"10\"/><image width=\"5\" height=\"5\"/>"));
    EXPECT_FALSE(image.cricut_ready_pass);
}

TEST(Editability, HiddenAndDefinedElementsCountForNothing) {
    // Only the first rectangle counts: shapes in defs, clipPath, style text, display="none" and
    // visibility="hidden" add no primitive kind, and "empty" holds only hidden content, so no
    // group is a layer.
    const auto m = fabrication_compute_editability(svg(
        "<rect width=\"10\" height=\"10\"/><defs><circle r=\"4\"/></defs><style>ellipse{}</style>"
        "<g id=\"ghost\" display=\"none\"><line x2=\"5\"/></g><g id=\"empty\"><g visibility=\"hidden\"><path d=\"M0 0\"/></g></g>"
        "<clipPath><polygon points=\"0,0 1,1 1,0\"/></clipPath>"));
    EXPECT_EQ(m.primitive_diversity, 1u);
    EXPECT_EQ(m.semantic_layer_count, 0u);
}

TEST(Editability, LongPathsAndLargeFilesScoreLower) {
    // 40 nodes a path is above 35, so curves weigh 0.14 whatever the ratio
    std::string shapes;
    // Five closed paths, each a moveto plus 39 lines, 40 nodes in all; the y offset i % 3 keeps
    // the points off one straight line.
    for (int s = 0; s < 5; ++s) {
        std::string d = "M0 " + std::to_string(s * 10);
        for (int i = 1; i < 40; ++i) d += " L" + std::to_string(i) + " " + std::to_string(s * 10 + (i % 3));
        shapes += "<path d=\"" + d + " Z\"/>";
    }
    const auto m = fabrication_compute_editability(svg(shapes));
    // p is the nodes per path, A the total anchors (5 · 40 = 200), and 0.15 the layer term with no
    // named groups.
    const double p = 40, A = 200, layers = 0.15;
    // Each decaying term halves at a set distance past its threshold: p = 40 gives 0.5 / 2 = 0.25,
    // and A = 200 gives 0.3 / (1 + 80/350) ≈ 0.244, so compactness ≈ 0.694.
    const double compactness = 0.5 / (1 + (p - 12) / 28) + 0.3 / (1 + (A - 120) / 350) + 0.2;
    // The expected score is the weighted sum the implementation must match, with the curve weight
    // of 0.14 added to 0.65 in the last term.
    EXPECT_NEAR(m.editability_score, 0.25 * layers + 0.35 * compactness + 0.0675 + 0.25 * (0.14 + 0.65), 1e-5);

    // The padding is sized so that the whole document is exactly 20000 bytes.
    const std::string padding(20000 - svg("<rect width=\"1\" height=\"1\"/>").size(), ' ');
    const auto big = fabrication_compute_editability(svg("<rect width=\"1\" height=\"1\"/>" + padding));
    EXPECT_EQ(big.byte_size, 20000u);
    // 15904 is 20000 − 4096, the bytes beyond 4096, so the size part of compactness here is 0.2 /
    // (1 + 15904/16384).
    EXPECT_NEAR(big.editability_score, 0.25 * 0.15 + 0.35 * (0.8 + 0.2 / (1 + 15904.0 / 16384)) + 0.0675 + 0.25 * 0.86, 1e-5);
}

TEST(Editability, RootMustBeAnSvgElementInAnyNamespace) {
    // Returns the FabricationError message, or an empty string when nothing is thrown.
    auto failure = [](const std::string& text) {
        try {
            fabrication_compute_editability(text);
        } catch (const FabricationError& error) {
            return std::string(error.what());
        }
        return std::string();
    };
    // A well-formed document raises nothing.
    EXPECT_EQ(failure(svg("")), "");
    // past the root check; the tree reader then wants the SVG namespace
    EXPECT_EQ(failure("<s:svg xmlns:s=\"urn:elsewhere\" width=\"10\" height=\"10\"/>"),
              "SVG parse failed: the root element is not an svg element");
    // A non-svg root is refused before the tree is read, with its own message and no parser
    // prefix.
    EXPECT_EQ(failure("<html/>"), "Missing root <svg> element");
}

TEST(Editability, JsonKeepsFieldOrder) {
    const auto json = editability_metrics_to_json(fabrication_compute_editability(svg("")));
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    // The expected order is not alphabetical, so the JSON object must keep insertion order rather
    // than sort its keys.
    EXPECT_THAT(keys, testing::ElementsAre("path_count", "anchor_node_count", "cubic_curve_ratio", "primitive_diversity",
                                           "semantic_layer_count", "live_text_count", "embedded_raster_count",
                                           "open_paths", "cricut_ready_pass", "byte_size", "editability_score"));
}

}  // namespace
}  // namespace qv::fabrication
