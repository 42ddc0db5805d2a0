/*
 * Tests for the shape collector, which turns a parsed SVG document into a flat list of shapes.
 * Each shape carries a resolved fill and stroke, an absolute path, a layer id and an optional
 * element id. Most tests wrap a body in an svg root through collect, read it with the flag set to
 * true and inspect the list. They check how opacities multiply, where layer ids come from, how
 * paint servers fall back, how a transform scales stroke geometry, and that text becomes glyph
 * shapes only when the read asks for it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "vec/fabrication/shape_collect.h"

namespace qv::fabrication {
namespace {

// Wraps body in an svg root carrying the given size attributes and reads it with the second
// argument true, which the last test shows is what makes text produce shapes.
ShapeList collect(const std::string& body, const std::string& size = "width=\"100\" height=\"100\"") {
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" " + size + ">" + body + "</svg>";
    return svg_collect_tree_shapes(read_svg_document(svg, true));
}

TEST(ShapeCollector, OpacitiesMultiplyAndFaintSubtreesVanish) {
    // An opacity of 0.00005 drops the whole group's content rather than keeping a nearly invisible
    // shape.
    EXPECT_TRUE(collect("<g opacity=\"0.00005\"><rect width=\"10\" height=\"10\"/></g>").empty());
    // Group opacity 0.5 times fill-opacity 0.5 gives 0.25. The rect has no stroke attribute, so it
    // gets no stroke.
    const auto shapes = collect("<g id=\"L\" opacity=\"0.5\"><rect id=\"r\" width=\"10\" height=\"10\" fill-opacity=\"0.5\"/></g>");
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_NEAR(shapes[0].fill->opacity, 0.25, 1e-9);
    EXPECT_EQ(shapes[0].layer_id, "L");
    EXPECT_EQ(shapes[0].element_id, "r");
    EXPECT_FALSE(shapes[0].stroke);
}

TEST(ShapeCollector, PathsOutsideNamedGroupsLandInDefaultLayer) {
    // The enclosing group has no id, so the shape falls into "layer-0". It has no id of its own
    // either, so element_id stays empty.
    const auto shapes = collect("<g><path d=\"M0 0 L5 0 L5 5 Z\"/></g>");
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0].layer_id, "layer-0");
    EXPECT_FALSE(shapes[0].element_id);
}

// Layers come from the nearest enclosing group with an id, never from the shape or text itself.
TEST(ShapeCollector, LayersComeFromEnclosingGroups) {
    // Text may expand to several glyph shapes. Every one must take the text's id as its element id
    // and the group's id as its layer.
    const auto glyphs = collect("<g id=\"L\"><text id=\"t1\" x=\"10\" y=\"50\" font-size=\"30\">Hi</text></g>");
    ASSERT_FALSE(glyphs.empty());
    for (const auto& shape : glyphs) {
        EXPECT_EQ(shape.layer_id, "L");
        EXPECT_EQ(shape.element_id, "t1");
    }
    // A group and a rect may share an id and the layer still comes from the group. The second rect
    // sits outside any group, so it lands in "layer-0" even though it has an id.
    const auto same_ids = collect("<g id=\"a\"><rect id=\"a\" width=\"10\" height=\"10\"/></g>"
                                  "<rect id=\"b\" width=\"10\" height=\"10\"/>");
    ASSERT_EQ(same_ids.size(), 2u);
    EXPECT_EQ(same_ids[0].layer_id, "a");
    EXPECT_EQ(same_ids[0].element_id, "a");
    EXPECT_EQ(same_ids[1].layer_id, "layer-0");
    EXPECT_EQ(same_ids[1].element_id, "b");
}

// The gradient fill ends up solid red with its first stop's 0.5 opacity. Pattern fills are
// dropped: the rect that also has a stroke survives as stroke only, and the rect with nothing else
// disappears, which leaves two shapes.
TEST(ShapeCollector, PaintServersBecomeSolidOrDisappear) {
    const auto shapes = collect(
        "<defs><linearGradient id=\"g\"><stop offset=\"0\" stop-color=\"red\" stop-opacity=\"0.5\"/>"
        "<stop offset=\"1\" stop-color=\"blue\"/></linearGradient>"
        "<pattern id=\"p\" width=\"4\" height=\"4\" patternUnits=\"userSpaceOnUse\"><rect width=\"2\" height=\"2\"/></pattern></defs>"
        "<rect id=\"grad\" width=\"10\" height=\"10\" fill=\"url(#g)\"/>"
        "<rect id=\"pat-stroke\" width=\"10\" height=\"10\" fill=\"url(#p)\" stroke=\"#00ff00\"/>"
        "<rect id=\"pat\" width=\"10\" height=\"10\" fill=\"url(#p)\"/>");
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_EQ(shapes[0].fill->color, (RGB{255, 0, 0}));
    EXPECT_NEAR(shapes[0].fill->opacity, 0.5, 1e-9);
    EXPECT_EQ(shapes[1].element_id, "pat-stroke");
    EXPECT_FALSE(shapes[1].fill);
    ASSERT_TRUE(shapes[1].stroke);
    EXPECT_EQ(shapes[1].stroke->color, (RGB{0, 255, 0}));
}

// Under scale(3) a stroke width of 2 becomes 6, and the endpoint (10,0) maps to (3*10+5, 5) =
// (35,5). Under the non-uniform scale(3 1), widths, dash lengths and the dash offset scale by
// sqrt(3*1), so 2 becomes 2*sqrt(3). The join value miter-clip comes back as plain miter.
TEST(ShapeCollector, StrokesScaleWithTheTransformAndPathsAreAbsolute) {
    const auto shapes = collect(
        "<g transform=\"translate(5 5) scale(3)\"><path d=\"M0 0 L10 0\" stroke=\"black\" stroke-width=\"2\" "
        "stroke-miterlimit=\"1.5\" stroke-linejoin=\"miter-clip\" fill=\"none\"/></g>"
        "<g transform=\"scale(3 1)\"><path d=\"M0 0 L10 0\" stroke=\"black\" stroke-width=\"2\" "
        "stroke-dasharray=\"4 2\" stroke-dashoffset=\"1\" stroke-linecap=\"round\" fill=\"none\"/></g>");
    ASSERT_EQ(shapes.size(), 2u);
    EXPECT_NEAR(shapes[0].stroke->width, 6, 1e-9);
    EXPECT_EQ(shapes[0].stroke->miter_limit, 1.5);
    EXPECT_EQ(shapes[0].stroke->join, LineJoin::miter);
    // path[1] is the Line that follows the initial Move.
    EXPECT_EQ(std::get<Line>(shapes[0].path[1]).p, (Point{35, 5}));
    const double k = std::sqrt(3.0);
    EXPECT_NEAR(shapes[1].stroke->width, 2 * k, 1e-9);
    ASSERT_EQ(shapes[1].stroke->dash_array.size(), 2u);
    EXPECT_NEAR(shapes[1].stroke->dash_array[0], 4 * k, 1e-9);
    EXPECT_NEAR(shapes[1].stroke->dash_offset, k, 1e-9);
    EXPECT_EQ(shapes[1].stroke->cap, LineCap::round);
}

TEST(ShapeCollector, TextOutlinesOnlyWhenWanted) {
    const std::string svg =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100\" height=\"100\"><rect width=\"5\" height=\"5\"/>"
        "<text x=\"10\" y=\"50\" font-size=\"30\">Hi</text></svg>";
    // With the flag false the text contributes nothing, which leaves only the rect.
    EXPECT_EQ(svg_collect_tree_shapes(read_svg_document(svg, false)).size(), 1u);
    EXPECT_GT(svg_collect_tree_shapes(read_svg_document(svg, true)).size(), 1u);
}

}  // namespace
}  // namespace qv::fabrication
