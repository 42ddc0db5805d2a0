/*
 * Checks Postprocess, which takes a model SVG drawn on the grid of a padded square canvas and cuts
 * it back to the source image's rectangle. unpadSVG sets the source's pixel size and may drop a
 * full-size background rect. extractLayerNames lists group ids. postprocessSVG runs both, can also
 * snap fill colours against the source pixels, and sums up in a PostprocessReport that round-trips
 * through JSON. The geometries are built positionally, so their order matters: original size,
 * hasAlpha, alpha box, canvas size, grid, fitted size, left pad, top pad.
 */
#include "engine/pipeline/postprocess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/pipeline/tests/drawn_images.h"
#include "base/svg/color_utils.h"
#include "base/svg/svg_repair_error.h"

namespace qv {
namespace {

using nlohmann::ordered_json;

// A square opaque 500 x 500 source on the 2048 canvas: no pads.
CanvasGeometry squareGeometry(bool hasAlpha) {
    // The fitted size is the whole 2048 canvas and both pads are zero, so the image rectangle is
    // the full 1024 grid.
    return CanvasGeometry{500, 500, hasAlpha, std::nullopt, 2048, 1024, 2048, 2048, 0, 0};
}

// A white rect covering the whole grid comes before the art group, so it is the candidate
// background that the strip tests look for.
const std::string kFullCanvasRect =
    R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1024 1024"><rect x="0" y="0" width="1024" height="1024" fill="#fff"/><g id="art"><path d="M10 10H90V90Z"/></g></svg>)";

// With no pads the viewBox stays at the origin over the full grid, printed with two decimals,
// while width and height take the source's 500 pixels. The rect survives because the source is
// opaque and no strip was asked for.
TEST(PostprocessTest, UnpaddingASquareSourceKeepsTheOriginAndSetsTheSize) {
    const auto result = Postprocess::unpadSVG(kFullCanvasRect, squareGeometry(false), std::nullopt);
    EXPECT_TRUE(result.unpadded);
    EXPECT_FALSE(result.bgStripped);
    EXPECT_NE(result.svg.find(R"(viewBox="0.00 0.00 1024.00 1024.00")"), std::string::npos) << result.svg;
    EXPECT_NE(result.svg.find(R"(width="500")"), std::string::npos);
    EXPECT_NE(result.svg.find(R"(height="500")"), std::string::npos);
    EXPECT_NE(result.svg.find("<rect"), std::string::npos);
}

// When strip is nullopt it follows the source's hasAlpha flag. An explicit true or false overrides
// it in both directions.
TEST(PostprocessTest, BackgroundIsStrippedByRequestOrForTransparentSources) {
    struct Row {
        const char* name;
        bool hasAlpha;
        std::optional<bool> strip;
        bool stripped;
    };
    for (const Row& row :
         {Row{"opaque, default", false, std::nullopt, false},
          Row{"transparent, default", true, std::nullopt, true}, Row{"opaque, asked", false, true, true},
          Row{"transparent, refused", true, false, false}}) {
        const auto result = Postprocess::unpadSVG(kFullCanvasRect, squareGeometry(row.hasAlpha), row.strip);
        EXPECT_EQ(result.bgStripped, row.stripped) << row.name;
        // The flag is checked against the output as well: the rect must be gone exactly when
        // bgStripped says so.
        EXPECT_EQ(result.svg.find("<rect") == std::string::npos, row.stripped) << row.name;
    }
}

TEST(PostprocessTest, PaddedCanvasesAreCutBackAndMovedToTheOrigin) {
    // 1000 x 500 source: the image fills rows 512 to 1535 of the canvas.
    const CanvasGeometry wide{1000, 500, false, std::nullopt, 2048, 1024, 2048, 1024, 0, 512};
    // The same geometry is tried under a 1024 and a 2048 viewBox, so the crop must follow whatever
    // grid the model used. Either way the result starts at 0,0 with the source's 2:1 aspect.
    for (const char* grid : {"0 0 1024 1024", "0 0 2048 2048"}) {
        const std::string svg = std::string(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox=")") + grid +
                                R"("><rect x="0" y="0" width="10" height="10" fill="#123456"/></svg>)";
        const auto result = Postprocess::unpadSVG(svg, wide, std::nullopt);
        auto document = XMLDocument::parse(result.svg);
        const ViewBox box = ColorUtils::parseViewBox(document.root());
        EXPECT_NEAR(box.minX, 0.0, 1e-9) << grid << ": " << result.svg;
        EXPECT_NEAR(box.minY, 0.0, 1e-9) << grid;
        EXPECT_NEAR(box.width / box.height, 2.0, 1e-9) << grid;
    }
    // Only the image's part of the canvas may also count as the background.
    const std::string imageSized =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1024 1024"><rect x="0" y="256" width="1024" height="512" fill="#fff"/><path d="M0 0H5V5Z"/></svg>)";
    // This rect spans y 256 to 768 in the 1024 grid, which is the image's own area (padTop 512
    // halved). With strip requested it still counts as the background.
    EXPECT_TRUE(Postprocess::unpadSVG(imageSized, wide, true).bgStripped);
}

// A root with no viewBox is taken as 0 0 1024 1024, the svgGrid of the geometry.
TEST(PostprocessTest, MissingViewBoxCountsAsTheModelGrid) {
    const auto result = Postprocess::unpadSVG(R"(<svg xmlns="http://www.w3.org/2000/svg"><g/></svg>)",
                                              squareGeometry(false), std::nullopt);
    EXPECT_NE(result.svg.find(R"(viewBox="0.00 0.00 1024.00 1024.00")"), std::string::npos) << result.svg;
}

// A root without xmlns comes back with the SVG namespace set.
TEST(PostprocessTest, NamespaceIsAddedToABareRoot) {
    const auto result = Postprocess::unpadSVG(R"(<svg viewBox="0 0 1024 1024"><g/></svg>)",
                                              squareGeometry(false), std::nullopt);
    EXPECT_NE(result.svg.find(R"(xmlns="http://www.w3.org/2000/svg")"), std::string::npos) << result.svg;
}

// Only g elements with a non-empty id count. Nested groups appear in document order and duplicates
// are kept, while the rect's id is ignored. An unclosed root raises SVGRepairError.
TEST(PostprocessTest, LayerNamesAreGroupIdsInDocumentOrder) {
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg"><g id="a"><g id="b"/></g><g/><g id=""/><rect id="r"/><g id="a"/></svg>)";
    EXPECT_EQ(Postprocess::extractLayerNames(svg), (std::vector<std::string>{"a", "b", "a"}));
    EXPECT_THROW(Postprocess::extractLayerNames("<svg>"), SVGRepairError);
}

// With the fourth argument false no colour is counted as snapped. The explicit strip removes the
// full-canvas rect, and "art" is the only named group left.
TEST(PostprocessTest, FullPassWithoutSnappingReportsWhatItDid) {
    const auto source = test::solidImage(500, 500, {255, 255, 255, 255});
    const auto result =
        Postprocess::postprocessSVG(kFullCanvasRect, source, squareGeometry(false), false, true);
    EXPECT_EQ(result.report, (PostprocessReport{true, true, 0, {"art"}}));
    EXPECT_EQ(result.svg.find("<rect"), std::string::npos);
}

// The source is a flat 250,10,10, so the #ff0000 fill is replaced by that exact colour, #fa0a0a,
// and counted once. No background is stripped, since strip is nullopt and the source is opaque.
TEST(PostprocessTest, FullPassSnapsColoursInSourceUnits) {
    const auto source = test::solidImage(500, 500, {250, 10, 10, 255});
    const std::string svg =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1024 1024"><g id="shape"><rect x="100" y="100" width="800" height="800" fill="#ff0000"/></g></svg>)";
    const auto result = Postprocess::postprocessSVG(svg, source, squareGeometry(false), true, std::nullopt);
    EXPECT_EQ(result.report, (PostprocessReport{true, false, 1, {"shape"}}));
    EXPECT_NE(result.svg.find(R"(fill="#fa0a0a")"), std::string::npos) << result.svg;
}

// A truncated root must surface as an SVGRepairError of kind xmlParseFailed, not as any other
// exception type.
TEST(PostprocessTest, ParseFailuresAreRepairErrors) {
    try {
        Postprocess::unpadSVG("<svg", squareGeometry(false), std::nullopt);
        FAIL();
    } catch (const SVGRepairError& error) {
        EXPECT_EQ(error.kind(), SVGRepairError::Kind::xmlParseFailed);
    }
}

// With ordered_json the keys come out in the struct's order, and decoding needs every key:
// dropping layerNames makes get throw.
TEST(PostprocessReportTest, JsonUsesFieldNamesInOrder) {
    const PostprocessReport report{true, false, 3, {"a", "b"}};
    const ordered_json j = report;
    EXPECT_EQ(j.dump(),
              R"({"unpadded":true,"backgroundStripped":false,"colorsSnapped":3,"layerNames":["a","b"]})");
    EXPECT_EQ(j.get<PostprocessReport>(), report);
    auto missing = j;
    missing.erase("layerNames");
    EXPECT_THROW(missing.get<PostprocessReport>(), nlohmann::json::exception);
}

}  // namespace
}  // namespace qv
