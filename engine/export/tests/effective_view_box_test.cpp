/*
 * Checks which size SVGCodeExporter::effectiveViewBox settles on for an svg root: a usable viewBox
 * first, then absolute width and height converted to pixels, then a 1024 square.
 */
#include "engine/export/effective_view_box.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(EffectiveViewBoxTest, ViewBoxThenWidthAndHeightThenTheDefault) {
    struct Case {
        const char* attributes;
        ViewBox box;
    };
    // In the third case the zero-width viewBox is passed over; 2in at 96 px per inch gives 192,
    // and 48pt at 72 pt per inch gives 64. A percentage, a lone width or a negative viewBox size
    // falls to the default.
    const std::vector<Case> cases = {
        {R"(viewBox="1 2 30 40" width="5" height="5")", {1, 2, 30, 40}},
        {R"(viewBox="1,2,30,40,99")", {1, 2, 30, 40}},  // extra numbers are ignored
        {R"(viewBox="0 0 0 10" width="2in" height="48pt")", {0, 0, 192, 64}},
        {R"(width="10mm" height="20px")", {0, 0, 37.795275590551185, 20}},
        {R"(width="100%" height="50")", {0, 0, 1024, 1024}},
        {R"(width="200")", {0, 0, 1024, 1024}},
        {R"(viewBox="0 0 -5 10")", {0, 0, 1024, 1024}},
        {"", {0, 0, 1024, 1024}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attributes);
        const XMLDocument document = XMLDocument::parse(std::string("<svg ") + c.attributes + "/>");
        const ViewBox box = SVGCodeExporter::effectiveViewBox(document.root());
        EXPECT_DOUBLE_EQ(box.minX, c.box.minX);
        EXPECT_DOUBLE_EQ(box.minY, c.box.minY);
        EXPECT_DOUBLE_EQ(box.width, c.box.width);
        EXPECT_DOUBLE_EQ(box.height, c.box.height);
    }
}

}  // namespace
}  // namespace qv
