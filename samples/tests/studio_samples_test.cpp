/*
 * Checks the studio's sample drawings two ways: the five pictures come back in the listed order,
 * each with at least six distinct colours, with the badge round on transparency, the logo wide
 * with mostly clear and many soft pixels, and the other three opaque at a corner; and the build's
 * fixture folder holds files that decode to exactly those drawings after the premultiplied round
 * trip. Both tests call drawStudioSamples afresh, and the second skips when the fixture folder is
 * absent.
 */
#include <filesystem>
#include <set>

#include <gtest/gtest.h>

#include "base/imaging/image_codec.h"
#include "samples/studio_samples.h"

namespace qv {
namespace {

// Reads the alpha byte of pixel (x, y) in row-major RGBA order; for x = 2, y = 1 in a 10-wide
// image that is byte (1 * 10 + 2) * 4 + 3 = 51, so x and y must lie inside the image.
std::uint8_t alphaAt(const RGBAImage& image, std::int64_t x, std::int64_t y) {
    return image.pixels[static_cast<std::size_t>((y * image.width + x) * 4 + 3)];
}

std::size_t colourCount(const RGBAImage& image) {
    std::set<std::uint32_t> colours;
    // Packs each pixel's four bytes into one 32-bit key so the set counts distinct RGBA values;
    // the i + 3 bound ignores a trailing partial pixel.
    for (std::size_t i = 0; i + 3 < image.pixels.size(); i += 4)
        colours.insert(image.pixels[i] << 24 | image.pixels[i + 1] << 16 | image.pixels[i + 2] << 8 | image.pixels[i + 3]);
    return colours.size();
}

// The five pictures the empty canvas offers, each the kind of artwork its name promises.
TEST(StudioSamples, FiveDistinctPicturesUnderTheStudiosFileNames) {
    const std::vector<samples::StudioSample> drawn = samples::drawStudioSamples();
    std::vector<std::string> names;
    for (const auto& sample : drawn) {
        SCOPED_TRACE(sample.filename);
        names.push_back(sample.filename);
        EXPECT_GE(colourCount(sample.image), 6u) << "artwork, not a flat fill";
    }
    EXPECT_EQ(names, (std::vector<std::string>{"sample_badge.png", "flowchart.png", "line_chart.png",
                                               "wide_logo_alpha.png", "frog_mug.png"}));
    const RGBAImage& badge = drawn[0].image;
    EXPECT_EQ(alphaAt(badge, 0, 0), 0) << "a round badge on transparency";
    // This pixel must exist and be fully opaque, so the badge is at least 257 pixels on each side.
    EXPECT_EQ(alphaAt(badge, 256, 256), 255);
    const RGBAImage& logo = drawn[3].image;
    EXPECT_GE(logo.width, 3 * logo.height) << "wide";
    std::size_t clear = 0, partial = 0;
    for (std::int64_t y = 0; y < logo.height; ++y)
        for (std::int64_t x = 0; x < logo.width; ++x) {
            clear += alphaAt(logo, x, y) == 0;
            partial += alphaAt(logo, x, y) > 0 && alphaAt(logo, x, y) < 255;
        }
    // More than half the logo must be fully clear; the division rounds down, so a 600 by 150 logo
    // needs over 45000 clear pixels.
    EXPECT_GT(clear, static_cast<std::size_t>(logo.width * logo.height / 2));
    EXPECT_GT(partial, 100u) << "soft edges and a translucent shadow";
    // Entries 1, 2 and 4 are the flowchart, line chart and mug, which must cover their corner at
    // (3, 3) completely.
    for (const std::size_t opaque : {1u, 2u, 4u})
        EXPECT_EQ(alphaAt(drawn[opaque].image, 3, 3), 255) << drawn[opaque].filename;
}

// The build draws them into the resource folder the studio reads.
TEST(StudioSamples, TheBuildsFixturesAreTheDrawings) {
    // The fixtures folder exists only when the command-line target is built; without it the test
    // skips rather than fails.
    const std::filesystem::path folder = std::filesystem::path(QV_BINARY_DIR) / "cli/quorvel-resources/fixtures";
    if (!std::filesystem::is_directory(folder))
        GTEST_SKIP() << "the command line is not part of this build";
    for (const auto& sample : samples::drawStudioSamples()) {
        SCOPED_TRACE(sample.filename);
        const RGBAImage bundled = ImageCodec::loadStraightRGBA(folder / sample.filename);
        ASSERT_EQ(bundled.width, sample.image.width);
        ASSERT_EQ(bundled.height, sample.image.height);
        // Decoded files come back as straight pixels that went through premultiplication, so the
        // drawing is sent through the same round trip; comparing against the raw drawing would
        // differ wherever alpha is partial.
        RGBAImage expected{ImageCodec::premultiply(sample.image), sample.image.width, sample.image.height};
        ImageCodec::unpremultiplyInPlace(expected.pixels, sample.image.width * sample.image.height);
        EXPECT_EQ(bundled, expected);
    }
}

}  // namespace
}  // namespace qv
