/*
 * Exercises renderSvgToPixmap's contract through several behaviours. It covers how the output size
 * comes from the request and the document, and that the document is stretched to fill it. It
 * checks how a background string is parsed and what its errors say, and how unpremultiplication
 * rounds. It also covers the crisp-edges switch and agreement between concurrent renders. Each
 * test builds a small SVG string, renders it and probes pixels through helpers that index the
 * row-major RGBA buffer.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "vec/svgdoc/pixmap_render.h"

namespace qv::svgdoc {
namespace {

std::string svgOfSize(const std::string& width, const std::string& height, const std::string& body = "") {
    return "<svg xmlns='http://www.w3.org/2000/svg' width='" + width + "' height='" + height + "'>" + body +
           "</svg>";
}

// size_t arithmetic keeps y*width from overflowing 32 bits on large pixmaps.
const std::uint8_t* pixel(const RenderedPixmap& p, std::uint32_t x, std::uint32_t y) {
    return p.rgba.data() + (static_cast<std::size_t>(y) * p.width + x) * 4;
}

// Returns the RenderError message, or the text no error when rendering succeeds, so tests compare
// plain strings; other exception types propagate.
std::string renderError(const std::string& svg, std::optional<std::string_view> background,
                        std::uint32_t width = 0, std::uint32_t height = 0) {
    try {
        renderSvgToPixmap(svg, width, height, background, false);
    } catch (const RenderError& error) {
        return error.what();
    }
    return "no error";
}

TEST(PixmapRenderTest, EachSideTakesTheRequestOrTheDocumentSize) {
    struct Case {
        std::string width, height;
        std::uint32_t requestW, requestH, expectW, expectH;
    };
    // A requested side of 0 takes the document's size, and a non-zero request replaces it; each
    // side is decided alone. 10.2 gives 11, so fractional sizes round up.
    const Case cases[] = {
        {"10.2", "5", 0, 0, 11, 5},
        {"100", "50", 200, 0, 200, 50},
        {"100", "50", 0, 30, 100, 30},
        {"100", "50", 64, 64, 64, 64},
        {"0.2", "0", 0, 0, 1, 1},  // sizes are raised to one pixel
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width + "x" + c.height);
        const auto p = renderSvgToPixmap(svgOfSize(c.width, c.height), c.requestW, c.requestH, std::nullopt, false);
        EXPECT_EQ(p.width, c.expectW);
        EXPECT_EQ(p.height, c.expectH);
        EXPECT_EQ(p.rgba.size(), static_cast<std::size_t>(c.expectW) * c.expectH * 4);
    }
}

TEST(PixmapRenderTest, TheDocumentIsStretchedNotLetterboxed) {
    // The left half of a 100x50 document, red.
    const std::string svg = svgOfSize("100", "50", "<rect width='50' height='50' fill='red'/>");
    // Width 200 with height 0 keeps height 50 and doubles only x, so the red half now covers x
    // 0..99.
    const auto wide = renderSvgToPixmap(svg, 200, 0, std::nullopt, false);
    EXPECT_EQ(pixel(wide, 99, 25)[3], 255);
    EXPECT_EQ(pixel(wide, 100, 25)[3], 0);
    // A 100x50 document forced into 64x64 must cover every pixel, so its aspect ratio is not kept.
    const auto square = renderSvgToPixmap(svgOfSize("100", "50", "<rect width='100' height='50'/>"), 64, 64,
                                          std::nullopt, false);
    for (std::uint32_t y = 0; y < 64; ++y) {
        for (std::uint32_t x = 0; x < 64; ++x) ASSERT_EQ(pixel(square, x, y)[3], 255) << x << "," << y;
    }
}

TEST(PixmapRenderTest, BackgroundSpellingsGiveOpaqueWhite) {
    const std::string svg = svgOfSize("4", "4", "<rect width='2' height='2' fill='rgba(0,0,255,0.5)'/>");
    // Short and long forms, any letter case, and surrounding whitespace, including a UTF-8
    // no-break space, all parse to white.
    for (const char* background : {"#FFF", "fff", "#FfFfFf", " \t#ffffff\n", "\xc2\xa0#fff"}) {
        SCOPED_TRACE(background);
        const auto p = renderSvgToPixmap(svg, 0, 0, background, false);
        for (std::size_t i = 0; i < p.rgba.size(); i += 4) ASSERT_EQ(p.rgba[i + 3], 255);
        EXPECT_EQ(std::vector<std::uint8_t>(pixel(p, 3, 3), pixel(p, 3, 3) + 4),
                  (std::vector<std::uint8_t>{255, 255, 255, 255}));
        // Half-transparent blue over white.
        EXPECT_NEAR(pixel(p, 0, 0)[0], 128, 1);
        // Blue stays 255 because both layers carry full blue, while red is 255 * (1 - 0.5) =
        // 127.5, hence the tolerance of 1.
        EXPECT_EQ(pixel(p, 0, 0)[2], 255);
    }
    // An empty or all-space background means none, so uncovered pixels stay transparent.
    for (const char* blank : {"", "   "}) {
        const auto p = renderSvgToPixmap(svg, 0, 0, blank, false);
        EXPECT_EQ(pixel(p, 3, 3)[3], 0) << "'" << blank << "'";
    }
}

TEST(PixmapRenderTest, BadBackgroundsAreReportedWithTheTextAsGiven) {
    const std::string svg = svgOfSize("4", "4");
    // A wrong digit count or stray characters give Unsupported. Three or six characters that are
    // not all hex give Invalid. Both messages quote the input unstripped.
    EXPECT_EQ(renderError(svg, "#ffff"), "Unsupported background hex color: #ffff");
    EXPECT_EQ(renderError(svg, "##fff"), "Unsupported background hex color: ##fff");
    EXPECT_EQ(renderError(svg, "# fff"), "Unsupported background hex color: # fff");
    EXPECT_EQ(renderError(svg, "#ggg"), "Invalid hex color: #ggg");
    EXPECT_EQ(renderError(svg, " #12345z "), "Invalid hex color:  #12345z ");
    EXPECT_EQ(renderError(svg, "\xc3\xa9" "a"), "Invalid hex color: \xc3\xa9" "a");  // three bytes, not hex
}

TEST(PixmapRenderTest, FailuresCarryTheirMessages) {
    // rfind(prefix, 0) == 0 checks that the message starts with the prefix; a root that is not svg
    // also counts as a parse failure.
    EXPECT_EQ(renderError("<svg", std::nullopt).rfind("SVG parse failed: ", 0), 0u);
    EXPECT_EQ(renderError("<html xmlns='http://www.w3.org/1999/xhtml'/>", std::nullopt).rfind("SVG parse failed: ", 0),
              0u);
    // The requested width of 40000 with the document's height of 50 cannot be allocated.
    EXPECT_EQ(renderError(svgOfSize("10", "50"), std::nullopt, 40000, 0), "Failed to allocate 40000x50 pixmap");
    // The pixmap is allocated before the background is read.
    EXPECT_EQ(renderError(svgOfSize("10", "50"), "#ffff", 40000, 0), "Failed to allocate 40000x50 pixmap");
}

TEST(PixmapRenderTest, UnpremultiplyRoundsAndClamps) {
    // Each colour is scaled by 255/alpha, rounded and clamped at 255. 64 over alpha 128 gives
    // 127.5, rounded to 128, and alpha 0 gives zeros. 200 over alpha 100 gives 510, clamped to
    // 255, and 1 gives 3. 3, 2, 1 over alpha 3 give 255, 170, 85.
    std::vector<std::uint8_t> px = {64, 0, 0, 128, 9, 9, 9, 0, 10, 20, 30, 255, 200, 1, 0, 100, 3, 2, 1, 3};
    unpremultiplyRGBA(px.data(), 5);
    EXPECT_EQ(px, (std::vector<std::uint8_t>{128, 0, 0, 128, 0, 0, 0, 0, 10, 20, 30, 255, 255, 3, 0, 100, 255, 170,
                                              85, 3}));
}

TEST(PixmapRenderTest, CrispEdgesLeaveNoPartialCoverage) {
    const std::string svg = svgOfSize("20", "20", "<circle cx='10' cy='10' r='7.3' fill='black'/>");
    auto partial = [](const RenderedPixmap& p) {
        int count = 0;
        // Counts alpha values strictly between 0 and 255, that is, partly covered pixels.
        for (std::size_t i = 3; i < p.rgba.size(); i += 4) count += p.rgba[i] != 0 && p.rgba[i] != 255;
        return count;
    };
    // The final true requests crisp edges, so a plain shape should leave only fully covered or
    // empty pixels.
    EXPECT_EQ(partial(renderSvgToPixmap(svg, 0, 0, std::nullopt, true)), 0);
    EXPECT_GT(partial(renderSvgToPixmap(svg, 0, 0, std::nullopt, false)), 0);
    // A shape that asks for geometric precision keeps it.
    const std::string smooth =
        svgOfSize("20", "20", "<circle cx='10' cy='10' r='7.3' shape-rendering='geometricPrecision'/>");
    EXPECT_GT(partial(renderSvgToPixmap(smooth, 0, 0, std::nullopt, true)), 0);
    // Text keeps its smoothing: only shapes follow the crisp default.
    const std::string text = svgOfSize("40", "20", "<text x='2' y='15' font-size='14'>Qv</text>");
    EXPECT_GT(partial(renderSvgToPixmap(text, 0, 0, std::nullopt, true)), 0);
}

TEST(PixmapRenderTest, ConcurrentRendersAgree) {
    // Text filled with a gradient runs the font and gradient paths on four threads, and each
    // result must match the single-threaded render byte for byte.
    const std::string svg = svgOfSize("60", "30",
                                      "<linearGradient id='g'><stop stop-color='red'/><stop offset='1'/></linearGradient>"
                                      "<text x='2' y='20' font-size='16' fill='url(#g)'>Quorvel</text>");
    const auto expected = renderSvgToPixmap(svg, 0, 0, "#fff", false).rgba;
    std::vector<std::vector<std::uint8_t>> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        // Each thread writes only its own element of results.
        threads.emplace_back([&] { result = renderSvgToPixmap(svg, 0, 0, "#fff", false).rgba; });
    }
    for (auto& t : threads) t.join();
    for (const auto& result : results) EXPECT_EQ(result, expected);
}

}  // namespace
}  // namespace qv::svgdoc
