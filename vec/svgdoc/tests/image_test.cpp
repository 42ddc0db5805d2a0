/*
 * Checks data URI decoding and the image element. decodeDataUri must accept base64 and
 * percent-encoded payloads, normalise the media type, and reject anything that is not a complete
 * data URI. renderSvgToPixmap must draw an embedded PNG fitted as preserveAspectRatio says. It
 * must also leave the pixmap fully transparent when href names a file, a file URL, an HTTP URL or
 * a payload that is not an image. One in-memory two-pixel PNG feeds both rendering tests.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/encoding/base64.h"
#include "base/imaging/image_codec.h"
#include "vec/svgdoc/data_uri.h"
#include "vec/svgdoc/pixmap_render.h"

namespace qv::svgdoc {
namespace {

// A 2x1 PNG: red then blue.
std::vector<std::uint8_t> twoPixelPng() {
    // Straight RGBA bytes in row-major order: red (255,0,0,255) at x 0 and blue at x 1.
    RGBAImage image{{255, 0, 0, 255, 0, 0, 255, 255}, 2, 1};
    return ImageCodec::encodePNG(image);
}

TEST(DataUriTest, DecodesBase64AndPercentForms) {
    struct Case {
        const char* uri;
        const char* mediaType;
        std::string bytes;
    };
    // The expected results pin down several rules. An empty media type becomes text/plain, and
    // whitespace inside base64 is skipped. Missing padding is accepted, and the media type is
    // lowercased with its parameters dropped. A truncated escape such as %2 stays literal.
    const Case cases[] = {
        {"data:text/plain;base64,SGVsbG8=", "text/plain", "Hello"},
        {"data:;base64,SGVs\n bG8", "text/plain", "Hello"},
        {"DATA:Image/PNG;charset=x;base64,AAE=", "image/png", std::string("\0\1", 2)},
        {"data:,a%20b%2", "text/plain", "a b%2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uri);
        const auto decoded = decodeDataUri(c.uri);
        ASSERT_TRUE(decoded.has_value());
        EXPECT_EQ(decoded->mediaType, c.mediaType);
        EXPECT_EQ(std::string(decoded->bytes.begin(), decoded->bytes.end()), c.bytes);
    }
    // Rejected inputs: no data scheme, a file URL, no comma before the payload, padding in
    // mid-stream, and a character outside the base64 alphabet.
    for (const char* bad : {"image.png", "file:///tmp/a.png", "data:image/png;base64", "data:;base64,SG=Vs",
                            "data:;base64,S*"}) {
        EXPECT_FALSE(decodeDataUri(bad).has_value()) << bad;
    }
}

TEST(ImageElementTest, EmbeddedImagesDrawFittedToTheirViewport) {
    const std::string uri = "data:image/png;base64," + Base64::encode(twoPixelPng());
    // 2x1 bitmap fitted into a 40x40 box: meet centres a 40x20 strip; slice fills and crops.
    const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='40'>"
                            "<image href='" + uri + "' width='40' height='40' image-rendering='optimizeSpeed'/>"
                            "<image href='" + uri + "' x='50' width='40' height='40' preserveAspectRatio='xMinYMin slice'"
                            " image-rendering='optimizeSpeed'/></svg>";
    const auto p = renderSvgToPixmap(svg, 0, 0, std::nullopt, false);
    // Reads pixel (x,y) from the 100-pixel-wide buffer, four bytes a pixel, and returns the quad
    // as ints so failures print readable values.
    auto at = [&](int x, int y) { return std::vector<int>(p.rgba.begin() + (y * 100 + x) * 4, p.rgba.begin() + (y * 100 + x) * 4 + 4); };
    // meet scales by min(40/2, 40/1) = 20, so the image is 40x20, centred at y 10..30; y 5 lies
    // above it.
    EXPECT_EQ(at(5, 5), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(at(5, 20), (std::vector<int>{255, 0, 0, 255}));
    // In the first image the blue source pixel is scaled to x 20..40, so x 35 is blue.
    EXPECT_EQ(at(35, 20), (std::vector<int>{0, 0, 255, 255}));
    // slice scales by max(20, 40) = 40, giving an 80x40 image anchored at x 50; only its red half
    // (x 50..90) falls inside the 40-wide box.
    EXPECT_EQ(at(55, 5), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(at(88, 35), (std::vector<int>{255, 0, 0, 255}));  // the blue half is cropped away
    // x 95 lies past the slice box (x 50..90), so the overflow is clipped and stays transparent.
    EXPECT_EQ(at(95, 20), (std::vector<int>{0, 0, 0, 0}));
}

TEST(ImageElementTest, FilesAndUrlsAreNeverRead) {
    const auto file = std::filesystem::path(::testing::TempDir()) / "svgdoc-image-test.png";
    {
        // The PNG really exists on disk, so a plain path or file URL would find a valid image if
        // it were read; an all-zero pixmap shows that nothing was drawn.
        const auto png = twoPixelPng();
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    }
    for (const std::string& href : {file.string(), "file://" + file.string(), std::string("http://127.0.0.1:9/a.png"),
                                   std::string("data:image/png;base64,AAAA")}) {
        const std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' width='4' height='4'><image href='" + href +
                                "' width='4' height='4'/></svg>";
        const auto p = renderSvgToPixmap(svg, 0, 0, std::nullopt, false);
        // ASSERT stops at the first non-zero byte and reports which href produced it.
        for (std::uint8_t byte : p.rgba) ASSERT_EQ(byte, 0) << href;
    }
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace qv::svgdoc
