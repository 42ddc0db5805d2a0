// Normalisation and region splicing through the C interface.

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <regex>
#include <string>

#include "vec/include/quorvel_vec.h"
#include "vec/svgdoc/parse_options.h"
#include "vec/svgdoc/pixmap_render.h"
#include "vec/svgdoc/tests/ssim.h"

namespace {

// A single string carries either the output or the error message, and status decides which one it
// holds.
struct Result {
    int32_t status;
    std::string text;  // the output on success, the message otherwise
};

// Takes out on success and err otherwise, using an empty string when that pointer is null, then
// frees both so no caller has to.
Result take(int32_t status, char* out, char* err) {
    Result r{status, status == QV_VEC_STATUS_OK ? std::string(out ? out : "") : std::string(err ? err : "")};
    qv_vec_free_string(out);
    qv_vec_free_string(err);
    return r;
}

Result normalize(const std::string& svg) {
    char *out = nullptr, *err = nullptr;
    const int32_t status = qv_vec_normalize_svg(svg.c_str(), &out, &err);
    return take(status, out, err);
}

// preserve_text is passed as 1 or 0 and keeps text elements as text instead of turning them into
// outlines.
Result normalize_viewbox(const std::string& svg, bool preserve_text) {
    char *out = nullptr, *err = nullptr;
    const int32_t status = qv_vec_normalize_viewbox_svg(svg.c_str(), preserve_text ? 1 : 0, &out, &err);
    return take(status, out, err);
}

// A rectangle given as fractions of the parent canvas, with x and y as the corner and w and h as
// the size.
struct Rect4 {
    double x, y, w, h;
};

// clip is the hole cut out of the parent, place is where the region document is drawn, and group
// is the id of the group that wraps the region.
Result splice(const std::string& parent, const std::string& region, const char* group, Rect4 clip, Rect4 place) {
    char *out = nullptr, *err = nullptr;
    const int32_t status = qv_vec_clip_replace_region(parent.c_str(), region.c_str(), group, clip.x, clip.y, clip.w,
                                                      clip.h, place.x, place.y, place.w, place.h, &out, &err);
    return take(status, out, err);
}

std::string svg_doc(const std::string& attributes, const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + attributes + ">" + body + "</svg>";
}

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

// Renders both documents at the same w by h with no background and scores them with SSIM over
// white, so transparent areas compare as white.
double ssim_of(const std::string& a, const std::string& b, uint32_t w, uint32_t h) {
    const auto pa = qv::svgdoc::renderSvgToPixmap(a, w, h, std::nullopt, false);
    const auto pb = qv::svgdoc::renderSvgToPixmap(b, w, h, std::nullopt, false);
    return qv::svgdoc::testing::ssimOverWhite(pa.rgba, pb.rgba, static_cast<int>(w), static_cast<int>(h));
}

// Combines a gradient with stop-opacity, a clip path, group opacity, a use element that points to
// a path defined after it, a dashed quadratic stroke and a round line join; normalisation has to
// keep all of these.
const char* kMixedDrawing =
    "<defs><linearGradient id=\"g\" x1=\"0\" x2=\"1\"><stop offset=\"0\" stop-color=\"#c03\"/>"
    "<stop offset=\"1\" stop-color=\"#03c\" stop-opacity=\"0.6\"/></linearGradient>"
    "<clipPath id=\"c\"><circle cx=\"40\" cy=\"30\" r=\"18\"/></clipPath></defs>"
    "<rect x=\"12\" y=\"22\" width=\"60\" height=\"30\" fill=\"url(#g)\"/>"
    "<g clip-path=\"url(#c)\" opacity=\"0.8\"><rect x=\"20\" y=\"20\" width=\"50\" height=\"20\" fill=\"#2a7\"/></g>"
    "<use href=\"#p\" transform=\"translate(30 0)\"/>"
    "<path id=\"p\" d=\"M15 25 Q 30 5 45 25\" fill=\"none\" stroke=\"#333\" stroke-width=\"3\" stroke-dasharray=\"4 2\"/>"
    "<ellipse cx=\"80\" cy=\"40\" rx=\"8\" ry=\"12\" fill=\"#fa0\" stroke=\"#000\" stroke-linejoin=\"round\"/>";

// A user-space pattern fill together with a mask whose luminance comes from a radial gradient.
const char* kPatternAndMask =
    "<defs><pattern id=\"dots\" width=\"8\" height=\"8\" patternUnits=\"userSpaceOnUse\">"
    "<circle cx=\"4\" cy=\"4\" r=\"2\" fill=\"#036\"/></pattern>"
    "<radialGradient id=\"fade\"><stop offset=\"0\" stop-color=\"#fff\"/><stop offset=\"1\" stop-color=\"#000\"/>"
    "</radialGradient><mask id=\"m\"><rect x=\"0\" y=\"0\" width=\"60\" height=\"60\" fill=\"url(#fade)\"/></mask></defs>"
    "<rect x=\"5\" y=\"5\" width=\"50\" height=\"50\" fill=\"url(#dots)\" stroke=\"#900\"/>"
    "<g mask=\"url(#m)\"><rect x=\"0\" y=\"20\" width=\"60\" height=\"20\" fill=\"#c60\"/></g>";

TEST(NormalizeSvg, RendersLikeTheOriginal) {
    const std::pair<const char*, const char*> cases[] = {
        {"width=\"100\" height=\"60\" viewBox=\"10 20 100 60\"", kMixedDrawing},
        {"width=\"120\" height=\"120\" viewBox=\"0 0 60 60\"", kPatternAndMask},
    };
    for (const auto& [size, body] : cases) {
        const std::string svg = svg_doc(size, body);
        const Result r = normalize(svg);
        ASSERT_EQ(r.status, QV_VEC_STATUS_OK) << r.text;
        EXPECT_EQ(r.text.find("<rect"), std::string::npos) << "basic shapes come out as paths";
        // The parsed tree gives the document's own size, so the original and the output are
        // rendered at the same resolution.
        const auto tree = qv::svgdoc::parseDocument(svg);
        EXPECT_GT(ssim_of(svg, r.text, static_cast<uint32_t>(tree.width), static_cast<uint32_t>(tree.height)), 0.995)
            << r.text;
    }
}

// The output's viewBox starts at the origin, so content moves by (-10, -20): the rect at (20, 30)
// sized 40 by 10 becomes M 10 10 to 50 20, and the view box is printed with two decimals.
TEST(NormalizeViewBox, RebuildsSimpleDocumentsAtTheOrigin) {
    const std::string svg = svg_doc("width=\"100\" height=\"50\" viewBox=\"10 20 100 50\"",
                                    "<rect x=\"20\" y=\"30\" width=\"40\" height=\"10\" fill=\"#ff0000\"/>");
    const Result r = normalize_viewbox(svg, false);
    ASSERT_EQ(r.status, QV_VEC_STATUS_OK) << r.text;
    EXPECT_NE(r.text.find("viewBox=\"0.00 0.00 100.00 50.00\""), std::string::npos) << r.text;
    EXPECT_NE(r.text.find("d=\"M 10 10 L 50 10 L 50 20 L 10 20 Z\""), std::string::npos) << r.text;
    EXPECT_GT(ssim_of(svg, r.text, 100, 50), 0.999);
}

// A document with gradients still has its view box moved to the origin, and its linearGradient is
// carried into the output.
TEST(NormalizeViewBox, ReserialisesDocumentsWithPaintServers) {
    const std::string svg = svg_doc("width=\"100\" height=\"60\" viewBox=\"10 20 100 60\"", kMixedDrawing);
    const Result r = normalize_viewbox(svg, false);
    ASSERT_EQ(r.status, QV_VEC_STATUS_OK) << r.text;
    EXPECT_NE(r.text.find("viewBox=\"0.00 0.00 100.00 60.00\""), std::string::npos);
    EXPECT_NE(r.text.find("<linearGradient"), std::string::npos);
    EXPECT_GT(ssim_of(svg, r.text, 100, 60), 0.995);
}

// Kept text stands where it stood: under its group's transform, fill and font size, below
// the shapes drawn after it, with its ids, whatever the view box.
TEST(NormalizeKeptText, DrawsAsBeforeInItsPlace) {
    // The text inherits its fill, transform and font size from its group and class, a tspan
    // overrides the fill, and the entity has to survive as an ampersand.
    const std::string body =
        "<style>.big{font-size:14px}</style>"
        "<g id=\"title\" transform=\"translate(10 20)\" fill=\"#d00000\" class=\"big\">"
        "<text id=\"t1\" x=\"0\" y=\"30\">Quorvel <tspan fill=\"#008000\">&amp; co</tspan></text></g>"
        "<rect id=\"cover\" x=\"30\" y=\"40\" width=\"30\" height=\"20\" fill=\"#0000ff\"/>";
    // This view box maps 100 by 50 units onto 200 by 100 and begins at y 25, so any text kept
    // without its transform would end up in the wrong place.
    const std::string svg = svg_doc("width=\"200\" height=\"100\" viewBox=\"0 25 100 50\"", body);
    // The plain normaliser and the view-box normaliser with preserve_text set must both keep the
    // text.
    const Result results[] = {normalize(svg), normalize_viewbox(svg, true)};
    for (const Result& r : results) {
        ASSERT_EQ(r.status, QV_VEC_STATUS_OK) << r.text;
        EXPECT_NE(r.text.find("<text id=\"t1\""), std::string::npos) << r.text;
        EXPECT_NE(r.text.find("id=\"title\""), std::string::npos) << r.text;
        // The text comes before the cover in document order, so it is painted underneath it.
        EXPECT_LT(r.text.find("<text"), r.text.find("id=\"cover\"")) << "the text stays below the cover";
        EXPECT_GT(ssim_of(svg, r.text, 200, 100), 0.99) << r.text;
    }

    // When preserve_text is off, the text is written as outlines and no text element is left.
    const Result outlined = normalize_viewbox(svg, false);
    ASSERT_EQ(outlined.status, QV_VEC_STATUS_OK);
    EXPECT_EQ(outlined.text.find("<text"), std::string::npos);
}

// A width of 0.5 grows to 1 while the height of 20 stays the same, and with no view box in the
// input the new one is taken from the size.
TEST(NormalizeViewBox, SmallDocumentsGrowToOneUnit) {
    const Result r = normalize_viewbox(svg_doc("width=\"0.5\" height=\"20\"", ""), false);
    ASSERT_EQ(r.status, QV_VEC_STATUS_OK) << r.text;
    EXPECT_NE(r.text.find("width=\"1\" height=\"20\" viewBox=\"0.00 0.00 1.00 20.00\""), std::string::npos) << r.text;
}

TEST(Normalize, FailuresAndTheirMessages) {
    const std::string with_dtd = "<!DOCTYPE svg [<!ENTITY w \"40\">]>" + svg_doc("width=\"&w;\" height=\"40\"", "");
    // The view-box normaliser rejects a DTD, while the plain normaliser accepts the same document.
    EXPECT_TRUE(starts_with(normalize_viewbox(with_dtd, false).text, "SVG XML parse failed: XML with DTD detected"));
    EXPECT_EQ(normalize(with_dtd).status, 0) << "the tree writer accepts a document type declaration";
    const std::string broken = "<svg xmlns=\"http://www.w3.org/2000/svg\"><g></svg>";
    // An unclosed group fails in both entry points, each with its own message prefix.
    const Result a = normalize(broken), b = normalize_viewbox(broken, false);
    EXPECT_EQ(a.status, QV_VEC_STATUS_FAILURE);
    EXPECT_TRUE(starts_with(a.text, "SVG parse failed: ")) << a.text;
    EXPECT_EQ(b.status, QV_VEC_STATUS_FAILURE);
    EXPECT_TRUE(starts_with(b.text, "SVG XML parse failed: ")) << b.text;

    char* out = nullptr;
    char* err = nullptr;
    // Every entry point has its own wording for a null output pointer and for a null input.
    EXPECT_EQ(qv_vec_normalize_svg("<svg/>", nullptr, &err), QV_VEC_STATUS_FAILURE);
    EXPECT_STREQ(err, "out_svg must not be null");
    qv_vec_free_string(err);
    EXPECT_EQ(qv_vec_normalize_viewbox_svg("<svg/>", 0, nullptr, &err), QV_VEC_STATUS_FAILURE);
    EXPECT_STREQ(err, "Output string pointer must not be null");
    qv_vec_free_string(err);
    EXPECT_EQ(qv_vec_normalize_viewbox_svg(nullptr, 0, &out, &err), QV_VEC_STATUS_FAILURE);
    EXPECT_STREQ(err, "Null pointer passed for svg_utf8");
    qv_vec_free_string(err);
}

// One size for the tree, the renderer and both writers, whatever the size attributes say.
TEST(DocumentSize, AgreesBetweenTreeRendererAndWriters) {
    struct Case {
        const char* attributes;
        double width, height;
    };
    // Explicit sizes win over the view box; a lone view box supplies the size; a single size takes
    // the other from the view box's aspect ratio, so 90 across a 30 by 10 box gives 30; inch and
    // point use 96 and 72 per inch, so 1in is 96 and 48pt is 64; 50% applies to the view box,
    // giving 20 by 10; with nothing given the size is 100 by 100.
    const Case cases[] = {
        {"width=\"120\" height=\"80\"", 120, 80},
        {"width=\"120\" height=\"80\" viewBox=\"0 0 60 40\"", 120, 80},
        {"viewBox=\"5 5 64 32\"", 64, 32},
        {"width=\"90\" viewBox=\"0 0 30 10\"", 90, 30},
        {"height=\"60\" viewBox=\"0 0 30 10\"", 180, 60},
        {"width=\"1in\" height=\"48pt\"", 96, 64},
        {"width=\"50%\" height=\"50%\" viewBox=\"0 0 40 20\"", 20, 10},
        {"", 100, 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.attributes);
        const std::string svg = svg_doc(c.attributes, "<rect x=\"1\" y=\"1\" width=\"5\" height=\"5\" fill=\"red\"/>");
        const auto tree = qv::svgdoc::parseDocument(svg);
        EXPECT_NEAR(tree.width, c.width, 1e-6);
        EXPECT_NEAR(tree.height, c.height, 1e-6);
        // With a requested size of 0 by 0 the renderer uses the document size, rounded up to whole
        // pixels.
        const auto pixmap = qv::svgdoc::renderSvgToPixmap(svg, 0, 0, std::nullopt, false);
        EXPECT_EQ(pixmap.width, static_cast<uint32_t>(std::ceil(c.width)));
        EXPECT_EQ(pixmap.height, static_cast<uint32_t>(std::ceil(c.height)));
        for (const Result& r : {normalize(svg), normalize_viewbox(svg, false)}) {
            ASSERT_EQ(r.status, QV_VEC_STATUS_OK) << r.text;
            const auto again = qv::svgdoc::parseDocument(r.text);
            // The writers print sizes with two decimals, so the re-parsed size only has to be
            // within 0.01.
            EXPECT_NEAR(again.width, c.width, 0.01);
            EXPECT_NEAR(again.height, c.height, 0.01);
        }
    }
}

const std::string kParent = svg_doc("width=\"200\" height=\"100\" viewBox=\"0 0 400 200\"",
                                     "<g id=\"art\"><rect id=\"cover\" x=\"60\" y=\"20\" width=\"200\" height=\"100\" fill=\"#00f\"/>"
                                     "<rect id=\"keep\" x=\"0\" y=\"0\" width=\"40\" height=\"20\" fill=\"#0f0\"/></g>"
                                     "<text x=\"300\" y=\"180\">words</text>");
// An 80 by 40 red field with a 5 by 5 yellow square at (15, 10).
const std::string kRegion = svg_doc("width=\"80\" height=\"40\"",
                                    "<rect x=\"0\" y=\"0\" width=\"80\" height=\"40\" fill=\"#f00\"/>"
                                    "<rect x=\"15\" y=\"10\" width=\"5\" height=\"5\" fill=\"#ff0\"/>");

TEST(ClipReplaceRegion, CutsTheHoleAndPlacesTheRegionInIt) {
    // hole x 40..100, y 20..50; the region lands at (30, 15), scaled by 1
    const Result r = splice(kParent, kRegion, "  region-retrace-3 ", {0.2, 0.2, 0.3, 0.3}, {0.15, 0.15, 0.4, 0.4});
    ASSERT_EQ(r.status, QV_VEC_STATUS_OK) << r.text;
    EXPECT_NE(r.text.find("viewBox=\"0.00 0.00 200.00 100.00\""), std::string::npos);
    // The text element has no counterpart in the output.
    EXPECT_EQ(r.text.find("words"), std::string::npos);
    // keep lies entirely outside the hole, so it survives as a path in canvas units, halved by the
    // view-box scale, with its colour expanded to six hex digits.
    EXPECT_NE(r.text.find("<path id=\"keep\" fill=\"#00ff00\" d=\"M 0 0 L 20 0 L 20 10 L 0 10 Z\" />"),
              std::string::npos)
        << r.text;
    const auto group_at = r.text.find("<g id=\"region-retrace-3\">");
    ASSERT_NE(group_at, std::string::npos);
    // The parent's cut cover is written before the region group, so the region paints on top of
    // it.
    EXPECT_LT(r.text.find("id=\"cover\""), group_at);
    // the yellow square sits inside the hole and is kept as it was, moved by (30, 15)
    EXPECT_NE(r.text.find("d=\"M 45 25 L 50 25 L 50 30 L 45 30 Z\""), std::string::npos) << r.text;

    // every pixel of the hole shows the region, the rest the parent
    const auto px = qv::svgdoc::renderSvgToPixmap(r.text, 200, 100, std::string_view("#ffffff"), false);
    // Reads the RGB of one pixel of the 200-pixel-wide render.
    auto at = [&](int x, int y) {
        const uint8_t* p = &px.rgba[(static_cast<size_t>(y) * 200 + x) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // Both points lie inside the hole, where the red region shows.
    EXPECT_EQ(at(41, 21), (std::array<int, 3>{255, 0, 0}));
    EXPECT_EQ(at(98, 48), (std::array<int, 3>{255, 0, 0}));
    // x 25 is left of the cover, which starts at 30, so the white background shows there.
    EXPECT_EQ(at(25, 30), (std::array<int, 3>{255, 255, 255}));
    // The placed region extends past the hole to x 30..110 and y 15..55, yet these three points
    // show the blue cover, so the region is clipped to the hole.
    EXPECT_EQ(at(38, 30), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(at(102, 30), (std::array<int, 3>{0, 0, 255}));
    EXPECT_EQ(at(60, 52), (std::array<int, 3>{0, 0, 255}));
}

TEST(ClipReplaceRegion, GroupIdDefaultsAndStrokedShapes) {
    // A null, empty or whitespace-only id falls back to region-retrace-1, while the earlier id was
    // trimmed of its spaces.
    for (const char* id : {static_cast<const char*>(nullptr), "", "   "}) {
        const Result r = splice(kParent, kRegion, id, {0.2, 0.2, 0.3, 0.3}, {0.2, 0.2, 0.3, 0.3});
        ASSERT_EQ(r.status, QV_VEC_STATUS_OK) << r.text;
        EXPECT_NE(r.text.find("<g id=\"region-retrace-1\">"), std::string::npos);
    }
    // Both rects fill exactly 20..80, which is the whole hole; the framed one's 4-wide stroke
    // reaches 18..82, so 2 units of it lie outside the hole.
    const std::string parent = svg_doc("width=\"100\" height=\"100\"",
                                       "<rect id=\"plain\" x=\"20\" y=\"20\" width=\"60\" height=\"60\" fill=\"#00f\"/>"
                                       "<rect id=\"framed\" x=\"20\" y=\"20\" width=\"60\" height=\"60\" fill=\"#0f0\" "
                                       "stroke=\"#000\" stroke-width=\"4\"/>");
    const Result r = splice(parent, svg_doc("width=\"10\" height=\"10\"", ""), nullptr, {0.2, 0.2, 0.6, 0.6},
                            {0.2, 0.2, 0.6, 0.6});
    ASSERT_EQ(r.status, QV_VEC_STATUS_OK) << r.text;
    EXPECT_EQ(r.text.find("id=\"plain\""), std::string::npos);
    EXPECT_EQ(r.text.find("id=\"framed\""), std::string::npos) << "the fill lies wholly in the hole";
    EXPECT_NE(r.text.find("id=\"framed-stroke\""), std::string::npos) << "the outer half of the stroke remains";
    // The surviving stroke is written as a filled outline, so no stroke attribute remains.
    EXPECT_EQ(r.text.find("stroke="), std::string::npos);
}

// A shape painted stroke first keeps its fill over the inner half of the ring once the
// splice turns its stroke into an outline.
TEST(ClipReplaceRegion, StrokeFirstShapesWriteTheirOutlineBeforeTheFill) {
    // The same paint order is given once as an attribute and once inside a style.
    for (const char* order : {"paint-order=\"stroke\"", "style=\"paint-order: stroke markers\""}) {
        const std::string parent =
            svg_doc("width=\"100\" height=\"100\"", std::string("<rect id=\"r\" x=\"20\" y=\"20\" width=\"60\" "
                                                              "height=\"60\" fill=\"#ff0000\" stroke=\"#0000ff\" "
                                                              "stroke-width=\"20\" ") +
                                                      order + "/>");
        // The hole covers x and y 0..30, and the rect's stroke ring spans 10..30 on each side,
        // half of it inside the rect's edge.
        const Result r = splice(parent, svg_doc("width=\"10\" height=\"10\"", ""), nullptr, {0, 0, 0.3, 0.3},
                                {0, 0, 0.3, 0.3});
        ASSERT_EQ(r.status, QV_VEC_STATUS_OK) << r.text;
        const auto outline_at = r.text.find("id=\"r-stroke\""), fill_at = r.text.find("id=\"r\"");
        ASSERT_NE(outline_at, std::string::npos) << r.text;
        ASSERT_NE(fill_at, std::string::npos) << r.text;
        EXPECT_LT(outline_at, fill_at) << r.text;

        const auto px = qv::svgdoc::renderSvgToPixmap(r.text, 100, 100, std::string_view("#ffffff"), false);
        auto red_at = [&](int x, int y) { return px.rgba[(static_cast<size_t>(y) * 100 + x) * 4]; };
        // At y 50 the pixel is outside the hole; x 25 is in the inner half of the ring, where the
        // fill written after the outline paints over it, while x 15 is in the outer half.
        EXPECT_EQ(red_at(25, 50), 255) << "the fill covers the inner half of the ring";
        EXPECT_EQ(red_at(15, 50), 0) << "the outer half stays blue";
    }
}

TEST(ClipReplaceRegion, EdgeSlackDecidesWhatIsCut) {
    auto parent_with = [](double right) {
        return svg_doc("width=\"100\" height=\"100\"", "<path id=\"p\" d=\"M 0 0 L " + std::to_string(right) +
                                                           " 0 L " + std::to_string(right) + " 100 L 0 100 Z\"/>");
    };
    const std::string empty = svg_doc("width=\"10\" height=\"10\"", "");
    const Result grazing = splice(parent_with(50.00005), empty, nullptr, {0.5, 0, 0.5, 1}, {0.5, 0, 0.5, 1});
    // The tiny overlap leaves the path unchanged, and its edge is printed as 50.
    EXPECT_NE(grazing.text.find("L 50 0 L 50 100 L 0 100 Z"), std::string::npos) << grazing.text;
    EXPECT_EQ(grazing.text.find("evenodd"), std::string::npos) << "kept unchanged, not cut";
    // The larger overlap is cut, and the cut path is written with the evenodd rule.
    const Result cut = splice(parent_with(50.001), empty, nullptr, {0.5, 0, 0.5, 1}, {0.5, 0, 0.5, 1});
    EXPECT_NE(cut.text.find("fill-rule=\"evenodd\""), std::string::npos) << cut.text;
}

TEST(ClipReplaceRegion, ValidationComesFirstAndInOrder) {
    const double nan = std::nan("");
    struct Case {
        Rect4 clip, place;
        const char* parent;
        const char* message;
    };
    // Every case has both an unparsable parent and an unparsable region, so the message shows
    // which check runs first: clip finiteness, placement finiteness, clip area, placement area,
    // then parsing. x 1.2 clamps to zero width, and -0.1 clamps to a valid clip, so that case gets
    // as far as parsing.
    const Case cases[] = {
        {{0.1, nan, 0.2, 0.2}, {nan, 0, 1, 1}, "<bad", "Non-finite normalized coordinates in clip_norm"},
        {{0.1, 0.1, 0.2, 0.2}, {nan, 0, 1, 1}, "<bad", "Non-finite normalized coordinates in placement_norm"},
        {{0.3, 0.3, 0, 0.2}, {0, 0, 1, 1}, "<bad", "Normalized clip_norm rectangle has zero area"},
        {{1.2, 0.3, 0.5, 0.2}, {0, 0, 1, 1}, "<bad", "Normalized clip_norm rectangle has zero area"},
        {{0, 0, 1, 1}, {0, 0, 1, INFINITY}, "<bad", "Non-finite normalized coordinates in placement_norm"},
        {{0, 0, 1, 1}, {0.5, 0.5, -1, 1}, "<bad", "Normalized placement_norm rectangle has zero area"},
        {{-0.1, 0.5, 0.3, 0.6}, {0, 0, 1, 1}, "<bad", "Parent SVG parse failed: "},
    };
    for (const auto& c : cases) {
        const Result r = splice(c.parent, "<also-bad", nullptr, c.clip, c.place);
        EXPECT_EQ(r.status, 1);
        EXPECT_TRUE(starts_with(r.text, c.message)) << r.text;
    }
    // With a valid parent, parsing reaches the region and reports it under its own prefix.
    const Result region = splice(kParent, "<also-bad", nullptr, {0, 0, 1, 1}, {0, 0, 1, 1});
    EXPECT_TRUE(starts_with(region.text, "Region SVG parse failed: ")) << region.text;
}

TEST(ClipReplaceRegion, ClampsTheClipIntoTheCanvas) {
    // (-0.1, 0.5, 0.3, 0.6) is used as (0, 0.5, 0.2, 0.5): the hole is x 0..20, y 50..100
    const std::string parent = svg_doc("width=\"100\" height=\"100\"", "<rect width=\"100\" height=\"100\" fill=\"#00f\"/>");
    const Result r = splice(parent, svg_doc("width=\"10\" height=\"10\"", ""), nullptr, {-0.1, 0.5, 0.3, 0.6},
                            {0, 0, 1, 1});
    ASSERT_EQ(r.status, QV_VEC_STATUS_OK) << r.text;
    const auto px = qv::svgdoc::renderSvgToPixmap(r.text, 100, 100, std::string_view("#ffffff"), false);
    // A pixel counts as blue when its blue channel is 255 and its red channel is 0.
    auto blue = [&](int x, int y) { return px.rgba[(static_cast<size_t>(y) * 100 + x) * 4 + 2] == 255 &&
                                           px.rgba[(static_cast<size_t>(y) * 100 + x) * 4] == 0; };
    // Inside the hole the empty region leaves white, while points to its right and above it keep
    // the parent's blue.
    EXPECT_FALSE(blue(10, 75));
    EXPECT_TRUE(blue(25, 75));
    EXPECT_TRUE(blue(10, 45));
}

}  // namespace
