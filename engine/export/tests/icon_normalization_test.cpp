/*
 * Tests normalizeIconSVG, which refits a drawing into a square grid with padding. Shapes become
 * path data, transforms are applied to coordinates, stroke widths scale with the geometry, hidden
 * shapes are dropped and live text is outlined. Results are checked by parsing the output and
 * taking the union of its path elements' bounding boxes; the last test checks that toVueSFC sizes
 * the refit in em.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/export/svg_code_exporter.h"
#include "base/svg/svg_path_geometry.h"
#include "base/svg/svg_repair_error.h"
#include "base/svg/xml_helpers.h"

namespace qv {
namespace {

using namespace SVGCodeExporter;

constexpr const char* kNS = R"(xmlns="http://www.w3.org/2000/svg")";

// The root attribute string must start with a space, because it is appended right after the
// namespace.
std::string svgOf(const std::string& body, const std::string& rootAttributes = R"( viewBox="0 0 100 100")") {
    return std::string("<svg ") + kNS + rootAttributes + ">" + body + "</svg>";
}
// A root the vectorizer library does not rewrite, so the refit reads the markup as written.
std::string asWritten(const std::string& body) {
    return std::string("<symbol ") + kNS + R"( viewBox="0 0 100 100">)" + body + "</symbol>";
}

// Collects every descendant of the root whose local name matches, in document order.
std::vector<XMLElement> elementsNamed(const XMLDocument& document, const std::string& name) {
    std::vector<XMLElement> found;
    for (const XMLElement& element : XMLHelpers::allDescendants(document.root())) {
        if (XMLHelpers::localName(element) == name)
            found.push_back(element);
    }
    return found;
}

// The union of the drawn paths' bounds, in the refitted document's units.
PathRect drawnBounds(const std::string& svg) {
    const XMLDocument document = XMLDocument::parse(svg);
    std::optional<PathRect> bounds;
    // Paths without a computable box are skipped; each further box widens the running union to the
    // smallest left and top and the largest right and bottom.
    for (const XMLElement& path : elementsNamed(document, "path")) {
        const auto box = SVGPathGeometry::boundingBox(path, {});
        if (!box)
            continue;
        if (!bounds) {
            bounds = box;
            continue;
        }
        const double left = std::min(bounds->x, box->x), top = std::min(bounds->y, box->y);
        bounds = PathRect{left, top, std::max(bounds->right(), box->right()) - left,
                          std::max(bounds->bottom(), box->bottom()) - top};
    }
    // With no drawn path the result is an empty rect at the origin.
    return bounds.value_or(PathRect{});
}

void expectRect(const PathRect& actual, const PathRect& expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-6);
    EXPECT_NEAR(actual.y, expected.y, 1e-6);
    EXPECT_NEAR(actual.width, expected.width, 1e-6);
    EXPECT_NEAR(actual.height, expected.height, 1e-6);
}

TEST(IconNormalizationTest, ARectIsCentredInTheGridAsPathData) {
    // The second input is the rect as written under a symbol root, with an id and rx, so the test
    // can see what the refit keeps.
    for (const std::string& svg :
         {svgOf(R"(<rect x="10" y="10" width="20" height="10" fill="red"/>)"),
          asWritten(R"(<rect id="r" x="10" y="10" width="20" height="10" rx="0" fill="red"/>)")}) {
        SCOPED_TRACE(svg);
        // The 20 by 10 rect scales by (24 − 2·2) / 20 = 1 and is centred in the 20-unit area, so
        // its top lands at 2 + (20 − 10) / 2 = 7.
        const std::string refitted = normalizeIconSVG(svg, 24, 2);
        const XMLDocument document = XMLDocument::parse(refitted);
        EXPECT_EQ(document.root().attribute("width"), "24");
        EXPECT_EQ(document.root().attribute("height"), "24");
        EXPECT_EQ(document.root().attribute("viewBox"), "0 0 24 24");
        EXPECT_TRUE(elementsNamed(document, "rect").empty()) << refitted;
        expectRect(drawnBounds(refitted), {2, 7, 20, 10});
    }
    const XMLDocument raw = XMLDocument::parse(normalizeIconSVG(
        asWritten(
            R"(<rect id="r" x="10" y="10" width="20" height="10" rx="0" fill="red"><title>t</title></rect>)"),
        24, 2));
    const auto paths = elementsNamed(raw, "path");
    ASSERT_EQ(paths.size(), 1u);
    std::vector<std::string> names;
    for (const XMLAttribute& attribute : paths[0].attributes()) names.push_back(attribute.name);
    // The rect's geometry attributes and its rx are replaced by d, which comes last; id and fill
    // keep their order, and the title child survives.
    EXPECT_EQ(names, (std::vector<std::string>{"id", "fill", "d"}));
    EXPECT_EQ(elementsNamed(raw, "title").size(), 1u);
}

TEST(IconNormalizationTest, GridAndPaddingAreKeptWithinBounds) {
    struct Case {
        double grid;
        double padding;
        PathRect square;
        const char* side;
    };
    // A grid of 2 comes out as a 4 square, padding 10 on a 24 grid is held to 9.6, negative or NaN
    // padding counts as 0, and a fractional grid stays as given.
    const std::vector<Case> cases = {
        {2, 0, {0, 0, 4, 4}, "4"},             // the smallest grid
        {24, 10, {9.6, 9.6, 4.8, 4.8}, "24"},  // padding at most 40% of the grid
        {24, -3, {0, 0, 24, 24}, "24"},
        {24, std::nan(""), {0, 0, 24, 24}, "24"},
        {10.5, 0.5, {0.5, 0.5, 9.5, 9.5}, "10.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.grid);
        SCOPED_TRACE(c.padding);
        const std::string refitted =
            normalizeIconSVG(svgOf(R"(<rect x="50" y="50" width="10" height="10"/>)"), c.grid, c.padding);
        expectRect(drawnBounds(refitted), c.square);
        EXPECT_EQ(XMLDocument::parse(refitted).root().attribute("width"), c.side);
    }
}

TEST(IconNormalizationTest, TransformsAreBakedAndStrokesScaleAlong) {
    // One circle carries its stroke width as an attribute and the other inside style, next to a
    // fill.
    const std::string refitted = normalizeIconSVG(
        asWritten(
            R"X(<g transform="translate(100 0)" style="transform: translate(50 0)"><circle cx="0" cy="50" r="20" stroke-width="4"/>)X"
            R"(<circle cx="0" cy="90" r="20" style="stroke-width:4px;fill:red"/></g>)"),
        40, 0);
    const XMLDocument document = XMLDocument::parse(refitted);
    // Both discs span 40 by 80 around (50, 70): the group's style transform wins, and the grid halves them.
    expectRect(drawnBounds(refitted), {10, 0, 20, 40});
    // No element other than the root may keep a transform attribute, and no style may still
    // mention a transform.
    for (const XMLElement& element : XMLHelpers::allDescendants(document.root())) {
        EXPECT_FALSE(element.hasAttribute("transform") && element != document.root());
        EXPECT_EQ(element.attribute("style").value_or("").find("transform"), std::string::npos);
    }
    const auto paths = elementsNamed(document, "path");
    ASSERT_EQ(paths.size(), 2u);
    // Both stroke widths of 4 are halved along with the geometry and written as attributes, so the
    // second circle's style keeps only the fill, respaced.
    for (const XMLElement& path : paths) EXPECT_EQ(path.attribute("stroke-width"), "2");
    EXPECT_EQ(paths[1].attribute("style"), "fill: red");
}

TEST(IconNormalizationTest, HiddenShapesGoAndContainersOfDefinitionsStay) {
    // The defs path must stay with its d untouched, while the display="none" path and the rect in
    // the hidden group are removed.
    const std::string refitted = normalizeIconSVG(
        asWritten(
            R"(<defs><path id="keep" d="M1 1L3 3"/></defs><path display="none" d="M0 0L100 100"/>)"
            R"(<g style="visibility:hidden"><rect width="90" height="90"/></g><path d="M40 40L60 60"/>)"),
        24, 2);
    const XMLDocument document = XMLDocument::parse(refitted);
    const auto paths = elementsNamed(document, "path");
    ASSERT_EQ(paths.size(), 2u) << refitted;
    EXPECT_EQ(paths[0].attribute("d"), "M1 1L3 3");
    // Only the visible 20 by 20 path sets the fit: it scales by (24 − 4) / 20 = 1 and moves to
    // start at 2 2.
    expectRect(*SVGPathGeometry::boundingBox(paths[1], {}), {2, 2, 20, 20});
    EXPECT_TRUE(elementsNamed(document, "rect").empty());
}

TEST(IconNormalizationTest, WithoutVisibleShapesTheViewBoxSetsTheScale) {
    // An empty rect draws nothing, but its stroke width still follows the refit: the view box
    // taken from the width alone is 24 wide, refitted into 48.
    const std::string refitted = normalizeIconSVG(
        std::string("<symbol ") + kNS + R"X( width="24" height="24"><rect stroke-width="2"/></symbol>)X", 48,
        0);
    const XMLDocument document = XMLDocument::parse(refitted);
    // The root gets the 48 grid even though nothing is drawn.
    EXPECT_EQ(document.root().attribute("viewBox"), "0 0 48 48");
    ASSERT_EQ(elementsNamed(document, "rect").size(), 1u) << refitted;
    EXPECT_EQ(elementsNamed(document, "rect")[0].attribute("stroke-width"), "4");
}

TEST(IconNormalizationTest, LiveTextIsOutlinedFirst) {
    // Both the uppercase TEXT and the lowercase text with a font are outlined, which leaves no
    // text element and drawn paths of nonzero width.
    const std::string refitted = normalizeIconSVG(
        svgOf(
            R"(<TEXT x="0" y="20">x</TEXT><text x="10" y="50" font-family="Liberation Sans" font-size="40">Hi</text>)"),
        24, 2);
    EXPECT_EQ(refitted.find("<text"), std::string::npos) << refitted;
    EXPECT_GT(drawnBounds(refitted).width, 0) << refitted;
    // Markup that does not parse raises SVGRepairError instead of being refitted.
    EXPECT_THROW(normalizeIconSVG("<svg><text>", 24, 2), SVGRepairError);
}

TEST(IconNormalizationTest, WebOptionsSizeTheRefitInEmAndKeepTheGrid) {
    // With these options the Vue component's root is sized 1em, while its view box stays at the 24
    // grid.
    const SVGCodeExportOptions options{24.0, 2, false, false, true};
    const std::string vue = toVueSFC(svgOf(R"(<rect x="10" y="10" width="20" height="10"/>)"), "A", options);
    EXPECT_NE(vue.find(R"(width="1em" height="1em" viewBox="0 0 24 24")"), std::string::npos) << vue;
}

}  // namespace
}  // namespace qv
