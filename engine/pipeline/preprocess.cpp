/*
 * Prepares a source image for the model and records where it lands on a square canvas. fitInput
 * checks the buffer, scans alpha and computes a fitted size whose longer side matches canvasSize
 * plus centring pads, without touching pixels. paintCanvas then flattens the source over white,
 * resamples it to the fitted size and copies it onto a mid-grey RGB canvas at the pads.
 * prepareInput runs the two in that order, because paintCanvas reads only the geometry fitInput
 * filled in.
 */
#include "engine/pipeline/preprocess.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

#include "base/imaging/image_codec.h"
#include "base/json/record_codec.h"
#include "base/json/record_families.h"
#include "engine/pipeline/rounding.h"

namespace qv {

// Uses the svgX to svgH helpers, so the rectangle is in svgGrid units; with grid 1024 on a 2048
// canvas, padLeft 224 prints as x 112.00.
std::string CanvasGeometry::viewBox() const {
    char text[128];
    std::snprintf(text, sizeof text, "%.2f %.2f %.2f %.2f", svgX(), svgY(), svgW(), svgH());
    return text;
}

namespace Preprocess {
namespace {

// Alpha below 250 marks the image as transparent; alpha of 6 or more makes a pixel count toward
// the visible bounding box.
constexpr int kOpaqueFrom = 250;
constexpr int kVisibleFrom = 6;

void checkContract(const RGBAImage& image, std::int64_t canvasSize) {
    if (canvasSize < 1)
        throw std::invalid_argument("Canvas size must be at least 1.");
    std::int64_t bytes = 0;
    // width * height * 4 is built with overflow checks, so a huge claimed size cannot wrap around
    // to a product that happens to equal the buffer length.
    const bool overflow = __builtin_mul_overflow(image.width, image.height, &bytes) ||
                          __builtin_mul_overflow(bytes, std::int64_t{4}, &bytes);
    if (image.width < 1 || image.height < 1 || overflow || std::int64_t(image.pixels.size()) != bytes) {
        throw std::invalid_argument("Image pixel buffer does not match its " + std::to_string(image.width) +
                                    "x" + std::to_string(image.height) + " dimensions.");
    }
}

RGBAImage flattenOverWhite(const RGBAImage& source) {
    RGBAImage flat{std::vector<std::uint8_t>(source.pixels.size()), source.width, source.height};
    const std::uint8_t* in = source.pixels.data();
    std::uint8_t* out = flat.pixels.data();
    for (std::size_t i = 0; i < source.pixels.size(); i += 4) {
        const unsigned a = in[i + 3];
        // Straight-alpha blend over white with rounding: (c*a + 255*(255-a) + 127) / 255; e.g. c
        // 0, a 128 gives 32512 / 255, which is 127 in integer division. Alpha is then set to 255.
        for (int c = 0; c < 3; ++c) out[i + c] = std::uint8_t((in[i + c] * a + 255 * (255 - a) + 127) / 255);
        out[i + 3] = 255;
    }
    return flat;
}

}  // namespace

AlphaScan detectAlpha(const RGBAImage& image) {
    if (image.pixels.empty() || image.height <= 0 || image.width <= 0)
        return {};
    bool hasAlpha = false;
    std::int64_t minX = image.width, minY = image.height, maxX = -1, maxY = -1;
    // The pixel count is capped by what the buffer holds, so a buffer shorter than width * height
    // is scanned only as far as it goes.
    const std::int64_t pixelCount =
        std::min<std::int64_t>(image.width * image.height, image.pixels.size() / 4);
    for (std::int64_t i = 0; i < pixelCount; ++i) {
        const int a = image.pixels[std::size_t(i * 4 + 3)];
        if (a < kOpaqueFrom)
            hasAlpha = true;
        if (a >= kVisibleFrom) {
            // Pixel index i maps to column i % width and row i / width.
            const std::int64_t x = i % image.width, y = i / image.width;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    // An image with every alpha at 250 or more reports neither transparency nor a box, even though
    // the box was tracked during the scan.
    if (!hasAlpha)
        return {};
    // Transparent but nothing visible (every alpha below 6): hasAlpha true with no box.
    if (maxX < 0)
        return {true, std::nullopt};
    // The box's upper bounds are exclusive, hence maxX + 1 and maxY + 1.
    return {true, std::array<std::int64_t, 4>{minX, minY, maxX + 1, maxY + 1}};
}

PreparedInput fitInput(RGBAImage origRGBA, std::int64_t canvasSize, std::int64_t svgGrid) {
    checkContract(origRGBA, canvasSize);
    const std::int64_t w = origRGBA.width, h = origRGBA.height;
    const AlphaScan alpha = detectAlpha(origRGBA);
    // The longer side scales to canvasSize; e.g. 1000 x 500 on 2048 gives scale 2.048, fitted 2048
    // x 1024, padLeft 0 and padTop 512.
    const double scale = double(canvasSize) / double(std::max(w, h));
    const std::int64_t fittedWidth = std::max<std::int64_t>(1, roundHalfEven(scale * double(w)));
    const std::int64_t fittedHeight = std::max<std::int64_t>(1, roundHalfEven(scale * double(h)));
    // Odd leftovers round half to even: 2048 - 1023 = 1025, halved 512.5, gives pad 512.
    const std::int64_t padLeft = roundHalfEven(double(canvasSize - fittedWidth) / 2.0);
    const std::int64_t padTop = roundHalfEven(double(canvasSize - fittedHeight) / 2.0);
    CanvasGeometry geometry{w,       h,           alpha.hasAlpha, alpha.bbox, canvasSize,
                            svgGrid, fittedWidth, fittedHeight,   padLeft,    padTop};
    // The canvas stays empty and the unflattened source is moved into the result.
    return {{}, std::move(origRGBA), geometry};
}

void paintCanvas(PreparedInput& input) {
    const CanvasGeometry& g = input.geometry;
    RGBAImage fitted = flattenOverWhite(input.origRGBA);
    // Resampling runs only when the fitted size differs from the source's.
    if (g.fittedWidth != g.origWidth || g.fittedHeight != g.origHeight)
        fitted = ImageCodec::resizeRGBA(fitted, g.fittedWidth, g.fittedHeight, true);

    std::vector<std::uint8_t> canvas(std::size_t(g.canvasSize * g.canvasSize * 3), kCanvasGrey);
    // The row and column limits keep the copy inside both the fitted image and the canvas whatever
    // the pads hold.
    const std::int64_t firstRow = std::max<std::int64_t>(0, -g.padTop);
    const std::int64_t lastRow = std::min(g.fittedHeight, g.canvasSize - g.padTop);
    const std::int64_t firstCol = std::max<std::int64_t>(0, -g.padLeft);
    const std::int64_t lastCol = std::min(g.fittedWidth, g.canvasSize - g.padLeft);
    for (std::int64_t y = firstRow; y < lastRow; ++y) {
        // The fitted image has 4 bytes per pixel and the canvas 3; alpha is dropped, as flattening
        // made it 255.
        const std::uint8_t* in = fitted.pixels.data() + std::size_t((y * g.fittedWidth + firstCol) * 4);
        std::uint8_t* out =
            canvas.data() + std::size_t(((g.padTop + y) * g.canvasSize + g.padLeft + firstCol) * 3);
        for (std::int64_t x = firstCol; x < lastCol; ++x, in += 4, out += 3) {
            out[0] = in[0];
            out[1] = in[1];
            out[2] = in[2];
        }
    }
    // Stored under canvas2048RGB whatever canvasSize was.
    input.canvas2048RGB = std::move(canvas);
}

PreparedInput prepareInput(RGBAImage origRGBA, std::int64_t canvasSize, std::int64_t svgGrid) {
    PreparedInput input = fitInput(std::move(origRGBA), canvasSize, svgGrid);
    paintCanvas(input);
    return input;
}

PreparedInput prepareInput(const std::filesystem::path& from, std::int64_t canvasSize, std::int64_t svgGrid) {
    // Decodes to straight RGBA, then takes the same path as an in-memory image.
    return prepareInput(ImageCodec::loadStraightRGBA(from), canvasSize, svgGrid);
}

PreparedInput prepareInput(const std::vector<std::uint8_t>& from, std::int64_t canvasSize,
                           std::int64_t svgGrid) {
    return prepareInput(ImageCodec::loadStraightRGBA(from, "memory"), canvasSize, svgGrid);
}

}  // namespace Preprocess

void to_json(nlohmann::json& j, const CanvasGeometry& g) {
    RecordJSON::write(j, g);
}
void to_json(nlohmann::ordered_json& j, const CanvasGeometry& g) {
    RecordJSON::write(j, g);
}
void from_json(const nlohmann::json& j, CanvasGeometry& g) {
    RecordJSON::read(j, g, libraryRecords());
}
void from_json(const nlohmann::ordered_json& j, CanvasGeometry& g) {
    RecordJSON::read(j, g, libraryRecords());
}

}  // namespace qv
