/*
 * Scores an SVG against its source image and draws where they differ. renderForScore parses the
 * SVG to count elements, picks an evaluation frame whose longer side is evalSize and renders into
 * it. scoreRendered brings render and source to that frame, compares colours composited over white
 * by structural similarity and luma edges by edge agreement, adds an alpha comparison when the
 * source has transparency, and mixes them into a composite. The row-source lambdas hand each
 * comparer one row at a time straight from the RGBA buffers and keep references to the images,
 * which must outlive the comparison. makeDiffHeatmap and the span-based computeSSIM and
 * computeEdgeIoU reuse the same pieces.
 */
#include "engine/pipeline/scoring.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

#include "base/imaging/image_codec.h"
#include "engine/pipeline/edge_agreement.h"
#include "engine/pipeline/rounding.h"
#include "engine/pipeline/structural_similarity.h"
#include "base/svg/svg_repair_error.h"
#include "base/svg/xml_document.h"
#include "base/svg/xml_helpers.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::Scoring {
namespace {

// Evaluation sides below 16 are raised to 16.
constexpr std::int64_t kMinEvalSide = 16;
// Alpha below 250 counts as transparency.
constexpr int kOpaqueFrom = 250;

// The row lambdas and heatmap loop index rows directly, so the buffer must be exactly width *
// height * 4 bytes.
void requireWholeBuffer(const RGBAImage& image, const char* what) {
    if (image.width < 1 || image.height < 1 ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height) * 4) {
        throw std::invalid_argument(std::string(what) + " pixel buffer does not match its dimensions.");
    }
}

// The image itself when it already has the size, else a bilinear copy held in `storage`.
const RGBAImage& resizedTo(const RGBAImage& image, std::int64_t width, std::int64_t height,
                           RGBAImage& storage) {
    // A matching size returns the input itself with no copy; otherwise the result refers to
    // storage and lives as long as it does.
    if (image.width == width && image.height == height)
        return image;
    storage = ImageCodec::resizeRGBA(image, width, height, false);
    return storage;
}

void compositeRow(const std::uint8_t* px, std::size_t pixels, float* __restrict out) {
    for (std::size_t i = 0; i < pixels; ++i, px += 4) {
        // Opaque pixels, most of them, come out as they are; the blend below gives the same.
        if (px[3] == 255) {
            out[i * 3 + 0] = float(px[0]);
            out[i * 3 + 1] = float(px[1]);
            out[i * 3 + 2] = float(px[2]);
            continue;
        }
        // Blends over white without rounding; e.g. c 0, a 128 gives a of about 0.502 and k of
        // 127.0, so the channel is 127.0.
        const float a = float(px[3]) / 255.0f;
        const float k = (1.0f - a) * 255.0f;
        out[i * 3 + 0] = a * float(px[0]) + k;
        out[i * 3 + 1] = a * float(px[1]) + k;
        out[i * 3 + 2] = a * float(px[2]) + k;
    }
}

// Raw alpha 0 to 255 as float, one value per pixel.
void alphaRow(const std::uint8_t* px, std::size_t pixels, float* __restrict out) {
    for (std::size_t i = 0; i < pixels; ++i) out[i] = float(px[i * 4 + 3]);
}

float luma(const float* rgb) {
    // BT.601 luma weights.
    return 0.299f * rgb[0] + 0.587f * rgb[1] + 0.114f * rgb[2];
}

// Colour rows of an RGBA image composited over white.
StructuralSimilarity::RowSource compositedRows(const RGBAImage& image) {
    const std::size_t w = std::size_t(image.width);
    // The image is captured by reference; only the width is copied.
    return [&image, w](std::int64_t y, float* out) { compositeRow(image.pixels.data() + std::size_t(y) * w * 4, w, out); };
}

// Each channel's share of the luma for every byte value, so that an opaque pixel's
// luma is two additions of the products luma() would form.
struct LumaTables {
    std::array<float, 256> r{}, g{}, b{};
    LumaTables() {
        for (int v = 0; v < 256; ++v) {
            r[std::size_t(v)] = 0.299f * float(v);
            g[std::size_t(v)] = 0.587f * float(v);
            b[std::size_t(v)] = 0.114f * float(v);
        }
    }
};

// Luma rows of an RGBA image composited over white.
EdgeAgreement::LumaRows compositedLuma(const RGBAImage& image) {
    // Function-local static: the tables are built once and shared by every later call.
    static const LumaTables tables;
    const std::size_t w = std::size_t(image.width);
    return [&image, w](std::int64_t y, float* out) {
        const std::uint8_t* px = image.pixels.data() + std::size_t(y) * w * 4;
        for (std::size_t x = 0; x < w; ++x, px += 4) {
            if (px[3] == 255) {
                // Opaque pixels take three lookups; any other alpha goes through the white blend
                // and luma().
                out[x] = tables.r[px[0]] + tables.g[px[1]] + tables.b[px[2]];
            } else {
                float rgb[3];
                compositeRow(px, 1, rgb);
                out[x] = luma(rgb);
            }
        }
    };
}

StructuralSimilarity::RowSource alphaRows(const RGBAImage& image) {
    const std::size_t w = std::size_t(image.width);
    return [&image, w](std::int64_t y, float* out) { alphaRow(image.pixels.data() + std::size_t(y) * w * 4, w, out); };
}

// Luma rows of an interleaved float RGB image.
auto interleavedLuma(std::span<const float> rgb, std::int64_t width) {
    const std::size_t w = std::size_t(width);
    // The span is captured by value, but the floats it views are not copied.
    return [rgb, w](std::int64_t y, float* out) {
        const float* in = rgb.data() + std::size_t(y) * w * 3;
        for (std::size_t x = 0; x < w; ++x) out[x] = luma(in + x * 3);
    };
}

// Shrinks (never enlarges) to fit, then centres on a transparent canvas.
RGBAImage fitCenter(const RGBAImage& image, std::int64_t width, std::int64_t height) {
    RGBAImage fitted = image;
    if (image.width > width || image.height > height) {
        // Shrinks by the tighter ratio; e.g. 200 x 100 into 64 x 64 uses 0.32, giving 64 x 32 and
        // offY 16.
        const double scale =
            std::min(double(height) / double(image.height), double(width) / double(image.width));
        fitted = ImageCodec::resizeRGBA(
            image, std::max<std::int64_t>(roundHalfEven(scale * double(image.width)), 1),
            std::max<std::int64_t>(roundHalfEven(scale * double(image.height)), 1), false);
    }
    RGBAImage canvas{std::vector<std::uint8_t>(std::size_t(width * height * 4), 0), width, height};
    // Integer halving floors, so an odd leftover pixel lands on the right or bottom.
    const std::int64_t offX = std::max<std::int64_t>((width - fitted.width) / 2, 0);
    const std::int64_t offY = std::max<std::int64_t>((height - fitted.height) / 2, 0);
    // Rows and columns are clipped to the canvas.
    const std::int64_t rows = std::min(fitted.height, height - offY);
    const std::int64_t cols = std::min(fitted.width, width - offX);
    for (std::int64_t y = 0; y < rows; ++y) {
        const auto* in = fitted.pixels.data() + std::size_t(y * fitted.width * 4);
        auto* out = canvas.pixels.data() + std::size_t(((offY + y) * width + offX) * 4);
        std::copy(in, in + cols * 4, out);
    }
    return canvas;
}

bool hasTransparency(const RGBAImage& image) {
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
        // The scan stops at the first alpha below 250.
        if (image.pixels[i] < kOpaqueFrom)
            return true;
    }
    return false;
}

double round5(double x) {
    return roundToPlaces(x, 5);
}

}  // namespace

EvaluationSize scaledDimensions(std::int64_t origW, std::int64_t origH, std::int64_t maxDim) {
    // The longer side becomes maxDim; e.g. 1000 x 500 at 512 gives 512 x 256, while 4000 x 100
    // gives 12.8, rounded to 13 and then raised to 16, so the aspect ratio is not kept exactly.
    const double scale = double(maxDim) / double(std::max(origW, origH));
    return {std::max(roundHalfEven(scale * double(origW)), kMinEvalSide),
            std::max(roundHalfEven(scale * double(origH)), kMinEvalSide)};
}

SVGRender renderForScore(const std::string& svg, const RGBAImage& origRGBA, std::int64_t evalSize) {
    std::int64_t elementCount = 0;
    {
        // Parsing sits in its own block, so the document is destroyed before rendering starts.
        XMLDocument document;
        try {
            document = XMLDocument::parse(svg);
        } catch (const XMLParseError& error) {
            throw SVGRepairError::xmlParseFailed(error.what());
        }
        const XMLElement root = document.root();
        if (!root)
            throw SVGRepairError::missingRoot();
        elementCount = std::int64_t(XMLHelpers::allDescendants(root).size());
    }
    // Checked after the SVG parse, so a malformed SVG is reported before a bad source buffer.
    requireWholeBuffer(origRGBA, "Source image");
    const EvaluationSize size = scaledDimensions(origRGBA.width, origRGBA.height, evalSize);
    RenderedRGBA rendered = FerroxVecBridge::renderSVGRGBA(svg, size.width, size.height, std::nullopt, false);
    return {std::int64_t(svg.size()), elementCount, size,
            RGBAImage{std::move(rendered.pixels), rendered.width, rendered.height}};
}

SVGScore scoreRender(SVGRender render, const RGBAImage& origRGBA, double alphaWeight) {
    // The render is taken by value and its pixels are moved on into the score.
    PixelScore pixels = scoreRendered(origRGBA, std::move(render.renderedRGBA), render.size, alphaWeight);
    return {NativeAccuracyMetrics{pixels.ssim, pixels.edgeIoU, pixels.composite, render.byteSize,
                                  render.elementCount},
            std::move(pixels.renderedRGBA)};
}

SVGScore scoreSVG(const std::string& svg, const RGBAImage& origRGBA, std::int64_t evalSize,
                  double alphaWeight) {
    return scoreRender(renderForScore(svg, origRGBA, evalSize), origRGBA, alphaWeight);
}

PixelScore scoreRendered(const RGBAImage& origRGBA, RGBAImage rendered, EvaluationSize size,
                         double alphaWeight) {
    requireWholeBuffer(origRGBA, "Source image");
    requireWholeBuffer(rendered, "Rendered image");
    const std::int64_t w = size.width, h = size.height;
    if (rendered.width != w || rendered.height != h) {
        // A render within 2 pixels of the frame on both sides is stretched to fit; anything else
        // is shrunk and centred on transparency, keeping its aspect.
        const bool nearlyRight = std::abs(rendered.width - w) <= 2 && std::abs(rendered.height - h) <= 2;
        rendered = nearlyRight ? ImageCodec::resizeRGBA(rendered, w, h, false) : fitCenter(rendered, w, h);
    }
    RGBAImage resampled;
    // The source is resampled into the frame only when its size differs.
    const RGBAImage& source = resizedTo(origRGBA, w, h, resampled);

    double ssim = StructuralSimilarity::mean(compositedRows(source), compositedRows(rendered), w, h, 3);
    const double edge = EdgeAgreement::measure(compositedLuma(source), compositedLuma(rendered), w, h);
    // With weight 0.25, colour SSIM 0.9 and alpha SSIM 0.8 the mix is 0.675 + 0.2 = 0.875.
    if (hasTransparency(source)) {
        const double alphaSSIM = StructuralSimilarity::mean(alphaRows(source), alphaRows(rendered), w, h, 1);
        ssim = (1.0 - alphaWeight) * ssim + alphaWeight * alphaSSIM;
    }
    // E.g. ssim 0.875 and edge 0.6 give 0.65625 + 0.15 = 0.80625.
    const double composite = 0.75 * ssim + 0.25 * edge;
    // Rounding to 5 places happens last, so the composite is built from unrounded parts.
    return {round5(ssim), round5(edge), round5(composite), std::move(rendered)};
}

RGBAImage makeDiffHeatmap(const RGBAImage& origRGBA, const RGBAImage& renderedRGBA, double amplification) {
    requireWholeBuffer(origRGBA, "Source image");
    requireWholeBuffer(renderedRGBA, "Rendered image");
    RGBAImage resampled;
    // Here the source is brought to the render's size, not to an evaluation frame.
    const RGBAImage& source = resizedTo(origRGBA, renderedRGBA.width, renderedRGBA.height, resampled);
    const float gain = float(amplification);
    auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    auto toByte = [&](float v) { return std::uint8_t(unit(v) * 255.0f); };
    // The colour of a summed channel difference (0 to 765) over white.
    auto heatColour = [&](float summed, std::uint8_t* out) {
        // d is the mean channel difference times the gain over 255; e.g. sum 96 with gain 4 gives
        // 128 / 255, about 0.502, coloured (205, 228, 76) because casts truncate; sum 0 gives (0,
        // 0, 30).
        const float d = summed / 3.0f * gain / 255.0f;
        // A NaN difference is drawn as no difference.
        const float t = std::isnan(d) ? 0.0f : unit(d);
        out[0] = toByte(2.2f * t - 0.3f);
        out[1] = toByte(t < 0.5f ? 1.6f * t : 1.6f - 1.4f * t);
        out[2] = toByte(t < 0.35f ? 1.8f * t + 0.12f : 0.75f - 0.9f * t);
    };
    // Two opaque pixels differ by a whole number: their colour is looked up, which keeps an edit's
    // answer quick. The sum of whole floats is exact, so the table gives what the blend gives.
    std::array<std::array<std::uint8_t, 3>, 766> opaqueColours;
    // 766 entries cover every summed difference from 0 to 765.
    for (std::size_t summed = 0; summed < opaqueColours.size(); ++summed)
        heatColour(float(summed), opaqueColours[summed].data());

    RGBAImage heat{std::vector<std::uint8_t>(renderedRGBA.pixels.size()), renderedRGBA.width,
                   renderedRGBA.height};
    const std::uint8_t* a = source.pixels.data();
    const std::uint8_t* b = renderedRGBA.pixels.data();
    std::uint8_t* out = heat.pixels.data();
    for (std::size_t i = 0, n = heat.pixels.size() / 4; i < n; ++i, a += 4, b += 4, out += 4) {
        // The table is used only when both pixels are fully opaque; any other pair is blended over
        // white first.
        if (a[3] == 255 && b[3] == 255) {
            const int summed = std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]);
            std::copy_n(opaqueColours[std::size_t(summed)].data(), 3, out);
        } else {
            float overA[3], overB[3];
            compositeRow(a, 1, overA);
            compositeRow(b, 1, overB);
            heatColour(std::abs(overA[0] - overB[0]) + std::abs(overA[1] - overB[1]) + std::abs(overA[2] - overB[2]),
                       out);
        }
        // Every heatmap pixel is fully opaque.
        out[3] = 255;
    }
    return heat;
}

double computeSSIM(std::span<const float> rgbA, std::span<const float> rgbB, std::int64_t width,
                   std::int64_t height, std::int64_t channels) {
    // Non-positive sizes or spans of the wrong length give 0.0 rather than an exception.
    if (width <= 0 || height <= 0 || channels <= 0)
        return 0.0;
    const std::size_t n = std::size_t(width) * std::size_t(height);
    if (rgbA.size() != n * std::size_t(channels) || rgbB.size() != n * std::size_t(channels))
        return 0.0;
    const std::size_t rowValues = std::size_t(width) * std::size_t(channels);
    auto rows = [rowValues](std::span<const float> values) {
        // Rows are copied as they stand, with no compositing or luma step.
        return [values, rowValues](std::int64_t y, float* out) {
            const float* row = values.data() + std::size_t(y) * rowValues;
            std::copy(row, row + rowValues, out);
        };
    };
    return StructuralSimilarity::mean(rows(rgbA), rows(rgbB), width, height, channels);
}

double computeEdgeIoU(std::span<const float> rgbA, std::span<const float> rgbB, std::int64_t width,
                      std::int64_t height) {
    // An empty frame scores 1.0 here, while spans of the wrong length score 0.0.
    if (width <= 0 || height <= 0)
        return 1.0;
    const std::size_t n = std::size_t(width) * std::size_t(height);
    if (rgbA.size() != n * 3 || rgbB.size() != n * 3)
        return 0.0;
    return EdgeAgreement::measure(interleavedLuma(rgbA, width), interleavedLuma(rgbB, width), width, height);
}

}  // namespace qv::Scoring
