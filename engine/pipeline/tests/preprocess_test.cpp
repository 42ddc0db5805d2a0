/*
 * Checks Preprocess, which letterboxes an RGBA image onto a square RGB canvas, 2048 by default,
 * filled with kCanvasGrey, and records where the image lands in a CanvasGeometry. Transparent
 * pixels are flattened over white. fitInput only works out the geometry and keeps the source,
 * paintCanvas fills the canvas afterwards, and prepareInput does both. detectAlpha reports whether
 * the image has transparency and the box of its visible pixels. Byte and file inputs go through
 * the image codec, whose errors are passed on unchanged.
 */
#include "engine/pipeline/preprocess.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/imaging/image_codec.h"
#include "engine/pipeline/tests/drawn_images.h"

namespace qv {
namespace {

using nlohmann::ordered_json;

// Compares every byte of rows firstRow up to endRow of a side-wide RGB canvas with the pad grey;
// an empty range gives true.
bool rowsAreGrey(const std::vector<std::uint8_t>& canvas, std::int64_t side, std::int64_t firstRow,
                 std::int64_t endRow) {
    for (std::int64_t i = firstRow * side * 3; i < endRow * side * 3; ++i) {
        if (canvas[std::size_t(i)] != Preprocess::kCanvasGrey)
            return false;
    }
    return true;
}

TEST(PreprocessTest, LetterboxGeometryRoundsSizesAndPadsToEven) {
    struct Row {
        std::int64_t w, h, fittedW, fittedH, padLeft, padTop;
    };
    // The longer side becomes 2048 and the shorter is rounded but kept at least 1. Halves round to
    // even: 3x1 gives 2048/3 = 682.67, so 683 rows, and a pad of (2048-683)/2 = 682.5, which
    // becomes 682. 100000x1 gives 1 row and a pad of 1023.5, which becomes 1024.
    for (const Row& row :
         {Row{1000, 500, 2048, 1024, 0, 512}, Row{3, 1, 2048, 683, 0, 682}, Row{1, 3, 683, 2048, 682, 0},
          Row{100000, 1, 2048, 1, 0, 1024}, Row{1, 1, 2048, 2048, 0, 0}}) {
        const auto prepared = Preprocess::prepareInput(test::solidImage(row.w, row.h, {10, 20, 30, 255}));
        const CanvasGeometry& g = prepared.geometry;
        EXPECT_EQ(g.fittedWidth, row.fittedW) << row.w << "x" << row.h;
        EXPECT_EQ(g.fittedHeight, row.fittedH) << row.w << "x" << row.h;
        EXPECT_EQ(g.padLeft, row.padLeft) << row.w << "x" << row.h;
        EXPECT_EQ(g.padTop, row.padTop) << row.w << "x" << row.h;
        EXPECT_EQ(g.origWidth, row.w);
        EXPECT_EQ(g.origHeight, row.h);
        EXPECT_EQ(g.canvasSize, 2048);
        EXPECT_EQ(g.svgGrid, 1024);
        EXPECT_FALSE(g.hasAlpha);
        EXPECT_FALSE(g.alphaBBox);
        // A 2048 x 2048 canvas at three bytes per pixel is 12,582,912 bytes.
        ASSERT_EQ(prepared.canvas2048RGB.size(), 12'582'912u);
        // The image lands where the geometry says, grey everywhere around it.
        const auto* centre = &prepared.canvas2048RGB[std::size_t(
            ((g.padTop + g.fittedHeight / 2) * 2048 + g.padLeft + g.fittedWidth / 2) * 3)];
        // The centre of the fitted area must hold the source colour; red and blue are enough to
        // tell it from the grey.
        EXPECT_EQ(centre[0], 10);
        EXPECT_EQ(centre[2], 30);
        // Rows above padTop and from padTop + fittedHeight down must be pure grey; with padTop 0
        // the first range is empty.
        EXPECT_TRUE(rowsAreGrey(prepared.canvas2048RGB, 2048, 0, g.padTop));
        EXPECT_TRUE(rowsAreGrey(prepared.canvas2048RGB, 2048, g.padTop + g.fittedHeight, 2048));
    }
}

// fitInput must give exactly the geometry of prepareInput and leave the canvas empty, and painting
// afterwards must produce identical bytes.
TEST(PreprocessTest, FittingLeavesTheCanvasToBePaintedLater) {
    const RGBAImage image = test::noiseImage(300, 120, 7);
    PreparedInput fitted = Preprocess::fitInput(image);
    const PreparedInput whole = Preprocess::prepareInput(image);
    EXPECT_TRUE(fitted.canvas2048RGB.empty());
    EXPECT_EQ(fitted.geometry, whole.geometry);
    EXPECT_EQ(fitted.origRGBA.pixels, image.pixels);
    Preprocess::paintCanvas(fitted);
    EXPECT_EQ(fitted.canvas2048RGB, whole.canvas2048RGB);
}

TEST(PreprocessTest, ViewBoxIsTheImageRectangleInGridUnits) {
    const auto prepared = Preprocess::prepareInput(test::solidImage(1000, 500, {0, 0, 0, 255}));
    // A 1000x500 source is fitted to 2048x1024 with padTop 512. At a scale of 1024/2048 = 0.5 that
    // is y 256 and height 512 in grid units.
    EXPECT_EQ(prepared.geometry.viewBox(), "0.00 256.00 1024.00 512.00");
    EXPECT_DOUBLE_EQ(prepared.geometry.scaleToSVG(), 0.5);
}

TEST(PreprocessTest, AnImageThatAlreadyFitsIsCopiedByteForByte) {
    // A 2048x1024 image already fits its fitted size, so no resampling occurs.
    auto image = test::noiseImage(2048, 1024, 3);
    const auto prepared = Preprocess::prepareInput(image);
    // Sampling every 97th row and 13th column, each RGB triple must equal the source's, shifted
    // down by the 512-row pad.
    for (std::int64_t y = 0; y < 1024; y += 97) {
        for (std::int64_t x = 0; x < 2048; x += 13) {
            const auto* in = &image.pixels[std::size_t((y * 2048 + x) * 4)];
            const auto* out = &prepared.canvas2048RGB[std::size_t(((512 + y) * 2048 + x) * 3)];
            ASSERT_EQ(std::vector<std::uint8_t>(in, in + 3), std::vector<std::uint8_t>(out, out + 3));
        }
    }
    EXPECT_TRUE(rowsAreGrey(prepared.canvas2048RGB, 2048, 0, 512));
    EXPECT_TRUE(rowsAreGrey(prepared.canvas2048RGB, 2048, 1536, 2048));
}

TEST(PreprocessTest, FlattensOverWhiteAndKeepsTheSourceUntouched) {
    // A canvas as wide as the image leaves the flattened pixels unresampled.
    RGBAImage image = test::solidImage(3, 1, {255, 0, 0, 128});
    test::setPixel(image, 1, 0, {12, 34, 56, 0});
    test::setPixel(image, 2, 0, {12, 34, 56, 255});
    // On a 3-pixel canvas the 3x1 image sits on the middle row (padTop 1), so the row begins at
    // byte 9.
    const auto prepared = Preprocess::prepareInput(image, 3, 3);
    EXPECT_EQ(prepared.geometry.padTop, 1);
    const auto* row = &prepared.canvas2048RGB[3 * 3];
    // Flattening over white: alpha 128 red gives green and blue of 255 x (1 - 128/255), about 127.
    // Alpha 0 becomes pure white, and alpha 255 keeps its colour.
    EXPECT_EQ(std::vector<std::uint8_t>(row, row + 9),
              (std::vector<std::uint8_t>{255, 127, 127, 255, 255, 255, 12, 34, 56}));
    // origRGBA still holds the unflattened source pixels.
    EXPECT_EQ(prepared.origRGBA, image);
    EXPECT_TRUE(prepared.geometry.hasAlpha);
    EXPECT_EQ(prepared.geometry.alphaBBox, (std::array<std::int64_t, 4>{0, 0, 3, 1}));
}

// A source with alpha 250 or more everywhere counts as opaque, and any pixel at 249 or below marks
// it transparent. The box covers pixels with alpha of 6 or more, with exclusive ends, so the
// single pixel at 3,7 gives 3,7,4,8. A transparent image with no visible pixel has no box, and an
// image with no pixels is opaque.
TEST(PreprocessTest, AlphaScanThresholds) {
    auto sparse = test::solidImage(10, 10, {0, 0, 0, 0});
    test::setPixel(sparse, 3, 7, {0, 0, 0, 200});
    using Box = std::array<std::int64_t, 4>;
    struct Row {
        const char* name;
        RGBAImage image;
        AlphaScan expected;
    };
    const Row rows[] = {
        {"alpha 250 everywhere", test::solidImage(10, 10, {1, 2, 3, 250}), {false, std::nullopt}},
        {"alpha 249 everywhere", test::solidImage(10, 10, {1, 2, 3, 249}), {true, Box{0, 0, 10, 10}}},
        {"one visible pixel", sparse, {true, Box{3, 7, 4, 8}}},
        {"all below 6", test::solidImage(4, 4, {1, 2, 3, 5}), {true, std::nullopt}},
        {"alpha 6 is visible", test::solidImage(4, 2, {1, 2, 3, 6}), {true, Box{0, 0, 4, 2}}},
        {"no pixels", RGBAImage{{}, 4, 0}, {false, std::nullopt}},
    };
    for (const Row& row : rows) EXPECT_EQ(Preprocess::detectAlpha(row.image), row.expected) << row.name;
}

// A pixel buffer one byte short, a default-built empty image, and zero sizes all throw
// invalid_argument.
TEST(PreprocessTest, RefusesImagesThatBreakTheContract) {
    RGBAImage shortBuffer = test::solidImage(4, 4, {0, 0, 0, 255});
    shortBuffer.pixels.pop_back();
    EXPECT_THROW(Preprocess::prepareInput(shortBuffer), std::invalid_argument);
    EXPECT_THROW(Preprocess::prepareInput(RGBAImage{}), std::invalid_argument);
    EXPECT_THROW(Preprocess::prepareInput(test::solidImage(2, 2, {0, 0, 0, 255}), 0, 0),
                 std::invalid_argument);
}

// Undecodable bytes raise ImageCodecError with the codec's own message, and so does a missing
// file.
TEST(PreprocessTest, LoaderErrorsPassThroughUnchanged) {
    try {
        Preprocess::prepareInput(std::vector<std::uint8_t>{'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'g'});
        FAIL() << "garbage bytes decoded";
    } catch (const ImageCodecError& error) {
        EXPECT_EQ(std::string(error.what()), "Could not decode image data (memory)");
    }
    EXPECT_THROW(Preprocess::prepareInput(std::filesystem::path("/nonexistent/input.png")), ImageCodecError);

    // A PNG round trip of a 4x2 image letterboxes like the pixels would: fitted width 2048, padTop
    // 512.
    const auto png = ImageCodec::encodePNG(test::solidImage(4, 2, {9, 8, 7, 255}));
    const auto prepared = Preprocess::prepareInput(png);
    EXPECT_EQ(prepared.geometry.fittedWidth, 2048);
    EXPECT_EQ(prepared.geometry.padTop, 512);
}

// alphaBBox is left out of the JSON when nullopt and written as a four-number array when set.
// Every other key is required, so erasing padTop makes decoding throw.
TEST(CanvasGeometryTest, JsonWritesTheBoxOnlyWhenPresentAndRequiresTheRest) {
    CanvasGeometry geometry{1000, 500, false, std::nullopt, 2048, 1024, 2048, 1024, 0, 512};
    ordered_json j = geometry;
    EXPECT_EQ(j.dump(),
              R"({"origWidth":1000,"origHeight":500,"hasAlpha":false,"canvasSize":2048,"svgGrid":1024,)"
              R"("fittedWidth":2048,"fittedHeight":1024,"padLeft":0,"padTop":512})");
    EXPECT_EQ(j.get<CanvasGeometry>(), geometry);

    geometry.hasAlpha = true;
    geometry.alphaBBox = std::array<std::int64_t, 4>{3, 7, 4, 8};
    j = geometry;
    EXPECT_EQ(j["alphaBBox"].dump(), "[3,7,4,8]");
    EXPECT_EQ(j.get<CanvasGeometry>(), geometry);

    j.erase("padTop");
    EXPECT_THROW(j.get<CanvasGeometry>(), nlohmann::json::exception);
}

}  // namespace
}  // namespace qv
