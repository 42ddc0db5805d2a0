/*
 * Checks the style helpers: parsing a style attribute into lowercased names with trimmed values,
 * letting a style declaration override the attribute of the same name, and removing properties
 * from a style attribute while rewriting what remains.
 */
#include "base/svg/svg_path_geometry.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(SVGStyle, ParseStyleAttribute) {
    // Names are lowercased but values keep their case, and a declaration with no colon is dropped.
    EXPECT_EQ(SVGPathGeometry::parseStyleAttribute("Fill: Red ; stroke:blue;;opacity"),
              (SVGPathGeometry::StyleMap{{"fill", "Red"}, {"stroke", "blue"}}));
    // Empty names and empty values are dropped, and a later declaration of the same name replaces
    // an earlier one.
    EXPECT_EQ(SVGPathGeometry::parseStyleAttribute("a:b:c; :x; y: ;a:d"), (SVGPathGeometry::StyleMap{{"a", "d"}}));
    EXPECT_TRUE(SVGPathGeometry::parseStyleAttribute(std::nullopt).empty());
}

TEST(SVGStyle, StyleDeclarationWinsOverAttribute) {
    XMLDocument doc = XMLDocument::parse("<text font-family=\" Attr \" font-size=\"  \" style=\"FONT-FAMILY:Styled\"/>");
    XMLElement text = doc.root();
    auto style = SVGPathGeometry::parseStyleAttribute(text.attribute("style"));
    // Lookup by the lowercase name finds the upper-case style declaration and prefers it to the
    // attribute.
    EXPECT_EQ(SVGPathGeometry::attributeOrStyle(text, "font-family", style), "Styled");
    EXPECT_EQ(SVGPathGeometry::attributeOrStyle(text, "font-family", {}), "Attr");
    // A blank attribute reads as absent once trimmed.
    EXPECT_EQ(SVGPathGeometry::attributeOrStyle(text, "font-size", style), std::nullopt);
}

TEST(SVGStyle, StripStylePropertiesNormalisesWhatRemains) {
    XMLDocument doc = XMLDocument::parse("<g style=\"FILL:red; Stroke : Blue;bad\"/>");
    XMLElement g = doc.root();
    // Removal ignores case, and the remaining declaration is rewritten as "name: value" with a
    // lowercase name, while the malformed "bad" is dropped.
    SVGPathGeometry::stripStyleProperties({"Fill"}, g);
    EXPECT_EQ(g.attribute("style"), "stroke: Blue");
    SVGPathGeometry::stripStyleProperties({"stroke"}, g);
    // Removing the last declaration removes the style attribute itself.
    EXPECT_FALSE(g.hasAttribute("style"));
}

} // namespace
} // namespace qv
