/*
 * Checks fabrication_audit_svg on small SVG documents built by svg(): path and node counts, open
 * subpaths and how they are named, colours, markup counts, viewBox origin, overlapping fills, node
 * limits and background plates, together with the exact issue messages and the readiness flag. It
 * also checks the JSON key order of fabrication_audit_to_json and runs the readiness predicate on
 * an audit filled in by hand.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "vec/fabrication/audit.h"
#include "vec/fabrication/fabrication_document.h"

namespace qv::fabrication {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The default size is 100 by 100 with no viewBox. Passing `size` replaces it completely, for
// example with just a viewBox.
std::string svg(const std::string& body, const std::string& size = "width=\"100\" height=\"100\"") {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + size + ">" + body + "</svg>";
}

const std::string kOpenIssue = "1 open path(s) detected \u2014 may fail laser cut closure or Cricut flood-fill.";
const std::string kStrokeIssue =
    "1 unexpanded stroke(s) \u2014 expand strokes into closed outlines for plotters/laser cutters.";

TEST(FabricationAudit, AnEmptyDocumentHasNothingToCut) {
    const auto a = fabrication_audit_svg(svg(""));
    EXPECT_EQ(a.total_paths, 0u);
    EXPECT_EQ(a.total_nodes, 0u);
    EXPECT_THAT(a.colors, IsEmpty());
    EXPECT_THAT(a.issues, IsEmpty());
    EXPECT_FALSE(a.has_background_rect);
    // With nothing to cut, the document is not ready even though it has no issues.
    EXPECT_FALSE(a.ready_for_cut);
}

TEST(FabricationAudit, OneClosedSquareIsReady) {
    const auto a = fabrication_audit_svg(svg("<rect x=\"10\" y=\"10\" width=\"20\" height=\"20\" fill=\"red\"/>"));
    EXPECT_EQ(a.total_paths, 1u);
    // A rect counts as one path with four nodes, and the named colour is reported as "#ff0000".
    EXPECT_EQ(a.total_nodes, 4u);
    EXPECT_THAT(a.colors, ElementsAre("#ff0000"));
    EXPECT_THAT(a.issues, IsEmpty());
    EXPECT_TRUE(a.ready_for_cut);
}

TEST(FabricationAudit, OpenSubpathsAndStrokes) {
    const auto line = fabrication_audit_svg(svg("<path d=\"M0 0 L100 0\" fill=\"none\" stroke=\"#000\"/>"));
    EXPECT_EQ(line.open_paths, 1u);
    EXPECT_EQ(line.unexpanded_strokes, 1u);
    EXPECT_THAT(line.issues, ElementsAre(kOpenIssue, kStrokeIssue));
    EXPECT_FALSE(line.ready_for_cut);

    // An end 0.005 away from the start still counts as closed.
    const auto returning = fabrication_audit_svg(svg("<path d=\"M0 0 L50 0 L50 50 L0.003 0.004\"/>"));
    EXPECT_EQ(returning.open_paths, 0u);

    // Three subpaths are open and the one ended by Z is not, yet they all belong to one shape, so
    // only one id is listed.
    const auto three = fabrication_audit_svg(svg("<path d=\"M0 0 L9 0 M0 20 L9 20 M0 40 L9 40 Z M0 60 L9 60\"/>"));
    EXPECT_EQ(three.open_paths, 3u);
    EXPECT_EQ(three.open_path_ids.size(), 1u);
}

TEST(FabricationAudit, OpenShapesAreNamedByIdOrLayerAndPosition) {
    const auto a = fabrication_audit_svg(svg(
        "<rect width=\"5\" height=\"5\"/><path d=\"M0 0 L9 9\" stroke=\"red\"/>"
        "<path id=\"outline\" d=\"M0 0 L9 9\" stroke=\"red\"/><path id=\"outline\" d=\"M0 0 L8 8\" stroke=\"red\"/>"));
    // The path without an id is named by layer and position, and the two paths sharing the id
    // "outline" appear once, while all three open subpaths are counted.
    EXPECT_THAT(a.open_path_ids, ElementsAre("layer-0#2", "outline"));
    EXPECT_EQ(a.open_paths, 3u);
}

TEST(FabricationAudit, ColoursAreListedOnceInOrderOfFirstUse) {
    const auto a = fabrication_audit_svg(svg(
        "<rect width=\"5\" height=\"5\" fill=\"#FF0000\" fill-opacity=\"0.5\"/>"
        "<rect width=\"5\" height=\"5\" fill=\"none\" stroke=\"red\"/>"
        "<rect width=\"5\" height=\"5\" fill=\"#0000ff\" stroke=\"#00ff00\"/>"));
    // Colours are lowercased and listed once, fills and strokes alike. Opacity is ignored and
    // "none" is no colour.
    EXPECT_THAT(a.colors, ElementsAre("#ff0000", "#0000ff", "#00ff00"));
    EXPECT_EQ(a.color_count, 3u);
}

TEST(FabricationAudit, MarkupCountsComeFromVisibleElements) {
    const auto a = fabrication_audit_svg(svg(
        "<rect width=\"5\" height=\"5\"/><text x=\"1\" y=\"9\">Hi</text><defs><text>x</text><image/></defs>"
        "<image width=\"1\" height=\"1\"/><use href=\"#r\"/><g display=\"none\"><use/></g>"));
    EXPECT_EQ(a.total_paths, 1u);
    EXPECT_EQ(a.live_text_count, 1u);
    EXPECT_EQ(a.embedded_raster_count, 1u);
    EXPECT_EQ(a.use_element_count, 1u);
    EXPECT_THAT(a.issues, ElementsAre("1 <use> symbol reference(s) \u2014 normalize to explicit paths before CAM export.",
                                      "1 live <text> element(s) \u2014 convert to outlines or embed fonts before cutting.",
                                      "1 embedded raster <image> element(s) \u2014 trace or remove before cutting."));
    EXPECT_FALSE(a.ready_for_cut);
}

TEST(FabricationAudit, AnOffsetViewBoxBlocksTheCut) {
    const auto offset = fabrication_audit_svg(svg("<rect width=\"5\" height=\"5\"/>", "viewBox=\"-10 0 100 100\""));
    EXPECT_TRUE(offset.nonzero_viewbox_origin);
    EXPECT_THAT(offset.issues, ElementsAre("Non-zero viewBox origin \u2014 normalize to 0 0 origin for Cricut Design "
                                           "Space / LightBurn."));
    EXPECT_FALSE(offset.ready_for_cut);
    // An origin of 0.0005 is treated as zero.
    const auto tiny = fabrication_audit_svg(svg("<rect width=\"5\" height=\"5\"/>", "viewBox=\"0.0005 0 100 100\""));
    EXPECT_FALSE(tiny.nonzero_viewbox_origin);
    EXPECT_TRUE(tiny.ready_for_cut);
}

TEST(FabricationAudit, CountsOverlappingSameColourFills) {
    struct Case {
        const char* name;
        std::string body;
        uint64_t pairs;
    };
    const std::string a = "<rect x=\"0\" y=\"0\" width=\"10\" height=\"10\" fill=\"red\"/>";
    std::string many;
    for (int i = 0; i < 257; ++i) many += a;
    const Case cases[] = {
        {"overlap 5 by 5", a + "<rect x=\"5\" y=\"5\" width=\"10\" height=\"10\" fill=\"red\"/>", 1},
        {"shared edge", a + "<rect x=\"10\" y=\"0\" width=\"10\" height=\"10\" fill=\"red\"/>", 0},
        {"one stroked", a + "<rect x=\"5\" y=\"5\" width=\"10\" height=\"10\" fill=\"red\" stroke=\"red\"/>", 0},
        {"other colour", a + "<rect x=\"5\" y=\"5\" width=\"10\" height=\"10\" fill=\"blue\"/>", 0},
        {"three stacked", a + a + a, 3},
        {"257 shapes", many, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(fabrication_audit_svg(svg(c.body)).overlapping_same_color_pairs, c.pairs) << c.name;
}

TEST(FabricationAudit, HighNodeCountAbove500) {
    auto polyline = [](int nodes) {
        std::string d = "M0 0";
        // Each point zigzags in x from 0 to 49 and in y by row and parity, so the node count
        // equals `nodes`.
        for (int i = 1; i < nodes; ++i) d += " L" + std::to_string(i % 50) + " " + std::to_string(i / 50 + (i % 2));
        return "<path d=\"" + d + " Z\"/>";
    };
    EXPECT_EQ(fabrication_audit_svg(svg(polyline(500))).total_nodes, 500u);
    EXPECT_THAT(fabrication_audit_svg(svg(polyline(500))).issues, IsEmpty());
    // The issue appears only above 500 nodes.
    EXPECT_THAT(fabrication_audit_svg(svg(polyline(501))).issues,
                ElementsAre("High node count (501 nodes) \u2014 consider curve simplification."));
}

TEST(FabricationAudit, ABackgroundPlateIsAFindingNotAnObstacle) {
    const auto a = fabrication_audit_svg(
        svg("<rect width=\"100\" height=\"100\" fill=\"white\"/><rect x=\"10\" width=\"5\" height=\"5\"/>"));
    EXPECT_TRUE(a.has_background_rect);
    EXPECT_THAT(a.issues, ElementsAre("Full-canvas background plate present \u2014 strip before vinyl/laser cutting."));
    // The plate is reported but does not block readiness. A full-size circle does not count as
    // one.
    EXPECT_TRUE(a.ready_for_cut);
    EXPECT_FALSE(fabrication_audit_svg(svg("<circle cx=\"50\" cy=\"50\" r=\"50\"/>")).has_background_rect);
}

TEST(FabricationAudit, JsonHasTheFifteenMembersInFieldOrder) {
    const auto json = fabrication_audit_to_json(fabrication_audit_svg(svg("<rect width=\"5\" height=\"5\"/>")));
    std::vector<std::string> keys;
    for (const auto& [key, value] : json.items()) keys.push_back(key);
    // The keys must come out in this exact order, not sorted.
    EXPECT_THAT(keys, ElementsAre("total_paths", "total_nodes", "open_paths", "open_path_ids", "live_text_count",
                                  "embedded_raster_count", "color_count", "colors", "has_background_rect",
                                  "unexpanded_strokes", "use_element_count", "nonzero_viewbox_origin",
                                  "overlapping_same_color_pairs", "ready_for_cut", "issues"));
}

TEST(CricutReadiness, NeedsPathsAndNoOpenPathRasterOrText) {
    FabricationAudit a;
    a.total_paths = 12;
    a.unexpanded_strokes = 3;
    a.overlapping_same_color_pairs = 2;
    // Unexpanded strokes and overlapping pairs do not block readiness, but live text does, and an
    // audit with no paths is never ready.
    EXPECT_TRUE(audit_cricut_ready(a));
    a.live_text_count = 1;
    EXPECT_FALSE(audit_cricut_ready(a));
    a = {};
    EXPECT_FALSE(audit_cricut_ready(a));
}

}  // namespace
}  // namespace qv::fabrication
