/*
 * Scores how closely an SVG rendering matches a source raster. scoreSVG parses the SVG to count
 * elements, renders it at scaledDimensions and hands both images to scoreRendered, which brings
 * them to one size and combines a Gaussian-window SSIM of colour composited over white (blended
 * with an alpha SSIM when the source has transparency) with a Sobel edge agreement. RowCache
 * streams float rows so the RGBA paths build no full float image. computeSSIM and computeEdgeIoU
 * run the same metrics over caller float buffers, and makeDiffHeatmap colours per-pixel
 * differences.
 */
#include "core/pipeline/scoring.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "core/imaging/image_codec.h"
#include "core/pipeline/image_filters.h"
#include "core/pipeline/rounding.h"
#include "core/svg/svg_repair_error.h"
#include "core/svg/xml_document.h"
#include "core/svg/xml_helpers.h"
#include "core/vec_bridge/ferrox_vec_bridge.h"

namespace qv::Scoring {
namespace {

// Smallest side scaledDimensions returns, whatever the aspect ratio.
constexpr std::int64_t kMinEvalSide = 16;
constexpr float kC1 = 6.5025f;   // (0.01 * 255)^2
constexpr float kC2 = 58.5225f;  // (0.03 * 255)^2
// Alpha below this counts as transparency and turns on the alpha SSIM blend.
constexpr int kOpaqueFrom = 250;
// If no Sobel magnitude reaches this, the image is treated as having no edges at all.
constexpr float kMinEdgeMagnitude = 15.0f;
constexpr float kEdgeFloor = 25.0f;
// The edge threshold is this share of the strongest magnitude but never below kEdgeFloor:
// strongest 100 gives 25, strongest 400 gives 72.
constexpr float kEdgeShare = 0.18f;
// Gaussian SSIM window of 11 taps, radius 5, built with sigma 1.5.
constexpr std::size_t kWindowTaps = 11;

// Rejects empty images and buffers that are not exactly width * height * 4 bytes, before any row
// arithmetic relies on that size.
void requireWholeBuffer(const RGBAImage& image, const char* what) {
    if (image.width < 1 || image.height < 1 ||
        image.pixels.size() != std::size_t(image.width) * std::size_t(image.height) * 4) {
        throw std::invalid_argument(std::string(what) + " pixel buffer does not match its dimensions.");
    }
}

// The image itself when it already has the size, else a bilinear copy held in `storage`.
const RGBAImage& resizedTo(const RGBAImage& image, std::int64_t width, std::int64_t height,
                           RGBAImage& storage) {
    // The result refers to either the argument or storage, so whichever it is must outlive the
    // reference.
    if (image.width == width && image.height == height)
        return image;
    storage = ImageCodec::resizeRGBA(image, width, height, false);
    return storage;
}

void compositeRow(const std::uint8_t* px, std::size_t pixels, float* __restrict out) {
    for (std::size_t i = 0; i < pixels; ++i, px += 4) {
        const float a = float(px[3]) / 255.0f;
        // Straight alpha over white: a * c + (1 - a) * 255, so alpha 0 gives 255 and alpha 255
        // gives c; alpha 51 over red 200 gives 0.2 * 200 + 204 = 244.
        const float k = (1.0f - a) * 255.0f;
        out[i * 3 + 0] = a * float(px[0]) + k;
        out[i * 3 + 1] = a * float(px[1]) + k;
        out[i * 3 + 2] = a * float(px[2]) + k;
    }
}

void alphaRow(const std::uint8_t* px, std::size_t pixels, float* __restrict out) {
    for (std::size_t i = 0; i < pixels; ++i) out[i] = float(px[i * 4 + 3]);
}

float luma(const float* rgb) {
    // Rec. 601 luma weights.
    return 0.299f * rgb[0] + 0.587f * rgb[1] + 0.114f * rgb[2];
}

std::vector<float> compositeOverWhite(const RGBAImage& image) {
    const std::size_t n = image.pixels.size() / 4;
    std::vector<float> rgb(n * 3);
    compositeRow(image.pixels.data(), n, rgb.data());
    return rgb;
}

// Float rows made on demand by `fill(y, out)` and kept for the last `capacity`
// distinct row indices. The streamed passes read only a few rows around the current
// one, so whole float images are never built; a full-size buffer freshly taken from
// the system costs a page fault per page on every call, more than the arithmetic.
template <class Fill>
class RowCache {
public:
    // Holds capacity rows of rowValues floats; every slot starts marked -1 so no row index matches
    // it before the first fill.
    RowCache(std::size_t rowValues, std::size_t capacity, Fill fill)
        : rowValues_(rowValues), storage_(rowValues * capacity), rowOf_(capacity, -1), fill_(std::move(fill)) {}

    const float* row(std::int64_t y) {
        // Row y lives in slot y % capacity, so any capacity consecutive rows never evict each
        // other; with capacity 11, rows 5 and 16 share slot 5.
        const std::size_t slot = std::size_t(y) % rowOf_.size();
        float* out = storage_.data() + slot * rowValues_;
        // A hit returns the stored row without calling fill; the pointer stays valid only until
        // another row maps to the same slot.
        if (rowOf_[slot] != y) {
            fill_(y, out);
            rowOf_[slot] = y;
        }
        return out;
    }

private:
    std::size_t rowValues_;
    std::vector<float> storage_;
    std::vector<std::int64_t> rowOf_;
    Fill fill_;
};

// Rows of `image` converted by `convert`, which turns `pixels` RGBA pixels into floats.
template <class Convert>
auto imageRows(const RGBAImage& image, std::size_t valuesPerPixel, std::size_t capacity, Convert convert) {
    const std::size_t width = std::size_t(image.width);
    // The lambda holds image by reference, so the image must outlive the returned cache.
    auto fill = [&image, width, convert](std::int64_t y, float* out) {
        convert(image.pixels.data() + std::size_t(y) * width * 4, width, out);
    };
    return RowCache<decltype(fill)>(width * valuesPerPixel, capacity, fill);
}

// Sampled Gaussian centred between the two ends and normalised to sum 1; size 11 puts the centre
// at index 5.
std::vector<float> gaussian1D(int size, double sigma) {
    std::vector<double> taps(static_cast<std::size_t>(size));
    double sum = 0;
    for (int i = 0; i < size; ++i) {
        const double x = (double(i) - double(size - 1) / 2.0) / sigma;
        taps[std::size_t(i)] = std::exp(-0.5 * x * x);
        sum += taps[std::size_t(i)];
    }
    std::vector<float> out(taps.size());
    for (std::size_t i = 0; i < taps.size(); ++i) out[i] = float(taps[i] / sum);
    return out;
}

const std::vector<float>& ssimWindow() {
    // Built once on first use and shared by every later call.
    static const std::vector<float> taps = gaussian1D(kWindowTaps, 1.5);
    return taps;
}

// Edge map of an image whose luma rows `lumaRow(y, out)` writes; `magnitude` is
// scratch of width * height floats the caller may reuse for another image.
template <class LumaRow>
std::vector<std::uint8_t> sobelEdges(LumaRow&& lumaRow, std::int64_t width, std::int64_t height,
                                     std::vector<float>& magnitude) {
    const std::size_t w = std::size_t(width), n = w * std::size_t(height);
    std::vector<std::uint8_t> edges(n, 0);
    if (n == 0)
        return edges;
    magnitude.resize(n);
    // Luma rows are kept padded with their repeated end values, as the Sobel row reads them.
    auto paddedLuma = [&lumaRow, w](std::int64_t y, float* out) {
        lumaRow(y, out + 1);
        out[0] = out[1];
        out[w + 1] = out[w];
    };
    // Capacity 3 matches the top, middle and bottom rows read for each y, so each luma row is
    // computed once as y advances.
    RowCache lumaRows(w + 2, 3, paddedLuma);
    float largest = 0;
    for (std::int64_t y = 0; y < height; ++y) {
        const float* top = lumaRows.row(std::max<std::int64_t>(y - 1, 0));
        const float* mid = lumaRows.row(y);
        const float* bottom = lumaRows.row(std::min(y + 1, height - 1));
        float* out = magnitude.data() + std::size_t(y) * w;
        ImageFilters::sobelMagnitudeRow(top, mid, bottom, width, out);
        // largest tracks the strongest magnitude for the relative threshold below.
        largest = std::max(largest, *std::max_element(out, out + w));
    }
    // Written as a negation so that a NaN maximum also yields an empty edge map.
    if (!(largest >= kMinEdgeMagnitude))
        return edges;
    const float threshold = std::max(kEdgeShare * largest, kEdgeFloor);
    for (std::size_t i = 0; i < n; ++i) edges[i] = magnitude[i] >= threshold;
    return edges;
}

// Pixels of `edges` that the 3x3 dilation of `other` covers, one row of the dilation at a time.
std::int64_t hitsWithinOnePixel(const std::vector<std::uint8_t>& edges, const std::vector<std::uint8_t>& other,
                                std::int64_t width, std::int64_t height) {
    const std::size_t w = std::size_t(width);
    // One zero column at each end lets x and x + 2 read neighbours without bounds checks;
    // columns[x + 1] holds the vertical OR at column x.
    std::vector<std::uint8_t> columns(w + 2, 0);
    std::int64_t hits = 0;
    for (std::int64_t y = 0; y < height; ++y) {
        const std::uint8_t* top = other.data() + std::size_t(std::max<std::int64_t>(y - 1, 0)) * w;
        const std::uint8_t* mid = other.data() + std::size_t(y) * w;
        const std::uint8_t* bottom = other.data() + std::size_t(std::min(y + 1, height - 1)) * w;
        for (std::size_t x = 0; x < w; ++x) columns[x + 1] = top[x] | mid[x] | bottom[x];
        const std::uint8_t* row = edges.data() + std::size_t(y) * w;
        for (std::size_t x = 0; x < w; ++x)
            hits += row[x] & (columns[x] | columns[x + 1] | columns[x + 2]);
    }
    return hits;
}

template <class LumaRowA, class LumaRowB>
double edgeAgreement(LumaRowA&& lumaA, LumaRowB&& lumaB, std::int64_t width, std::int64_t height) {
    // One scratch buffer serves both edge maps because the first call has finished with it before
    // the second starts.
    std::vector<float> magnitude;
    const std::vector<std::uint8_t> ea = sobelEdges(lumaA, width, height, magnitude);
    const std::vector<std::uint8_t> eb = sobelEdges(lumaB, width, height, magnitude);
    const auto countA = std::count(ea.begin(), ea.end(), std::uint8_t{1});
    const auto countB = std::count(eb.begin(), eb.end(), std::uint8_t{1});
    // Both maps empty counts as full agreement, exactly one empty as none.
    if (countA == 0 && countB == 0)
        return 1.0;
    if (countA == 0 || countB == 0)
        return 0.0;
    const std::int64_t hits =
        hitsWithinOnePixel(ea, eb, width, height) + hitsWithinOnePixel(eb, ea, width, height);
    return std::clamp(double(hits) / double(countA + countB), 0.0, 1.0);
}

// Luma rows of an RGBA image composited over white.
auto compositedLuma(const RGBAImage& image) {
    const std::size_t w = std::size_t(image.width);
    // The lambda owns its RGB scratch row, hence mutable; image is held by reference and must
    // outlive it.
    return [&image, w, rgb = std::vector<float>(w * 3)](std::int64_t y, float* out) mutable {
        compositeRow(image.pixels.data() + std::size_t(y) * w * 4, w, rgb.data());
        for (std::size_t x = 0; x < w; ++x) out[x] = luma(rgb.data() + x * 3);
    };
}

// Luma rows of an interleaved float RGB image.
auto interleavedLuma(std::span<const float> rgb, std::int64_t width) {
    const std::size_t w = std::size_t(width);
    return [rgb, w](std::int64_t y, float* out) {
        const float* in = rgb.data() + std::size_t(y) * w * 3;
        for (std::size_t x = 0; x < w; ++x) out[x] = luma(in + x * 3);
    };
}

// Shrinks (never enlarges) to fit, then centres on a transparent canvas.
RGBAImage fitCenter(const RGBAImage& image, std::int64_t width, std::int64_t height) {
    RGBAImage fitted = image;
    // Only shrinks when a side is too large, by the smaller ratio so the aspect is kept: 300x100
    // into 100x100 scales by 1/3 to 100x33.
    if (image.width > width || image.height > height) {
        const double scale =
            std::min(double(height) / double(image.height), double(width) / double(image.width));
        fitted = ImageCodec::resizeRGBA(
            image, std::max<std::int64_t>(roundHalfEven(scale * double(image.width)), 1),
            std::max<std::int64_t>(roundHalfEven(scale * double(image.height)), 1), false);
    }
    RGBAImage canvas{std::vector<std::uint8_t>(std::size_t(width * height * 4), 0), width, height};
    // Integer halving centres the image, leaving any odd pixel on the right or bottom: 100 - 33 =
    // 67 gives offY 33.
    const std::int64_t offX = std::max<std::int64_t>((width - fitted.width) / 2, 0);
    const std::int64_t offY = std::max<std::int64_t>((height - fitted.height) / 2, 0);
    // rows and cols cap the copy at the canvas edge.
    const std::int64_t rows = std::min(fitted.height, height - offY);
    const std::int64_t cols = std::min(fitted.width, width - offX);
    for (std::int64_t y = 0; y < rows; ++y) {
        const auto* in = fitted.pixels.data() + std::size_t(y * fitted.width * 4);
        auto* out = canvas.pixels.data() + std::size_t(((offY + y) * width + offX) * 4);
        std::copy(in, in + cols * 4, out);
    }
    return canvas;
}

// Values [i0, i0 + N) of the vertical pass: every sum stays in registers across
// the taps, so each output is written once. Taps are added in order from the
// first, as a plain loop over k would.
template <std::size_t N>
void momentsBlock(const float* const* rowsA, const float* const* rowsB, const float* taps, std::size_t i0, float* oa, float* ob, float* oaa, float* obb, float* oab) {
    float sa[N] = {}, sb[N] = {}, saa[N] = {}, sbb[N] = {}, sab[N] = {};
    for (std::size_t k = 0; k < kWindowTaps; ++k) {
        const float t = taps[k];
        const float* __restrict ra = rowsA[k] + i0;
        const float* __restrict rb = rowsB[k] + i0;
        for (std::size_t j = 0; j < N; ++j) {
            const float va = ra[j], vb = rb[j];
            sa[j] += t * va;
            sb[j] += t * vb;
            saa[j] += t * (va * va);
            sbb[j] += t * (vb * vb);
            sab[j] += t * (va * vb);
        }
    }
    for (std::size_t j = 0; j < N; ++j) {
        oa[i0 + j] = sa[j], ob[i0 + j] = sb[j], oaa[i0 + j] = saa[j], obb[i0 + j] = sbb[j], oab[i0 + j] = sab[j];
    }
}

// Vertical Gaussian pass of A, B, A², B² and A·B for output row y over whole
// interleaved rows (`rowValues` floats), edges extended.
template <class RowsA, class RowsB>
void verticalMoments(RowsA& a, RowsB& b, std::size_t rowValues, std::int64_t y, std::int64_t height,
                     const std::vector<float>& taps, std::vector<float>& vA, std::vector<float>& vB,
                     std::vector<float>& vAA, std::vector<float>& vBB, std::vector<float>& vAB) {
    constexpr std::size_t kBlock = 8;
    // Radius 5 for 11 taps; rows above the top or below the bottom clamp to the edge rows.
    constexpr std::int64_t radius = std::int64_t(kWindowTaps) / 2;
    const float* rowsA[kWindowTaps];
    const float* rowsB[kWindowTaps];
    for (std::size_t k = 0; k < kWindowTaps; ++k) {
        const std::int64_t sy = std::clamp<std::int64_t>(y + std::int64_t(k) - radius, 0, height - 1);
        rowsA[k] = a(sy);
        rowsB[k] = b(sy);
    }
    std::size_t i = 0;
    // Blocks of 8 values share the 11 row pointers; leftover values go one at a time.
    for (; i + kBlock <= rowValues; i += kBlock)
        momentsBlock<kBlock>(rowsA, rowsB, taps.data(), i, vA.data(), vB.data(), vAA.data(), vBB.data(),
                             vAB.data());
    for (; i < rowValues; ++i)
        momentsBlock<1>(rowsA, rowsB, taps.data(), i, vA.data(), vB.data(), vAA.data(), vBB.data(),
                        vAB.data());
}

double ssimRowSum(const std::vector<float>& muA, const std::vector<float>& muB, const std::vector<float>& sAA,
                  const std::vector<float>& sBB, const std::vector<float>& sAB) {
    // Four running sums rather than one, so that the additions need not wait on each other.
    constexpr std::size_t kLanes = 4;
    double sums[kLanes] = {};
    const std::size_t n = muA.size();
    // The inner bound lets the last group of lanes be partial.
    for (std::size_t x0 = 0; x0 < n; x0 += kLanes) {
        for (std::size_t lane = 0; lane < kLanes && x0 + lane < n; ++lane) {
            const std::size_t x = x0 + lane;
            const float ma = muA[x], mb = muB[x];
            // Variance is clamped at 0 because float rounding can make the blurred square slightly
            // smaller than the squared mean.
            const float varA = std::max(sAA[x] - ma * ma, 0.0f);
            const float varB = std::max(sBB[x] - mb * mb, 0.0f);
            const float cov = sAB[x] - ma * mb;
            // SSIM per value is (2 mu_a mu_b + C1)(2 cov + C2) over (mu_a^2 + mu_b^2 + C1)(var_a +
            // var_b + C2); identical inputs give 1.
            const float numerator = (2 * ma * mb + kC1) * (2 * cov + kC2);
            // The floor only guards the division; the constants already keep the denominator
            // positive for real inputs.
            const float denominator = std::max((ma * ma + mb * mb + kC1) * (varA + varB + kC2), 1e-8f);
            sums[lane] += double(numerator / denominator);
        }
    }
    return (sums[0] + sums[1]) + (sums[2] + sums[3]);
}

// Mean SSIM of two images of `channels` interleaved channels whose rows `rowA(y)`
// and `rowB(y)` give. The five blurred planes are made one row at a time, all
// channels together: a vertical pass over whole interleaved rows, then a horizontal
// pass over the five rows. Nothing here grows with the image's height. Every channel
// has width * height pixels, so the mean of the channel means is the mean over all values.
template <class RowsA, class RowsB>
double meanSSIM(RowsA&& rowA, RowsB&& rowB, std::int64_t width, std::int64_t height, std::int64_t channels) {
    const auto& window = ssimWindow();
    const std::size_t rowValues = std::size_t(width) * std::size_t(channels);
    std::vector<float> vA(rowValues), vB(rowValues), vAA(rowValues), vBB(rowValues), vAB(rowValues);
    std::vector<float> muA(rowValues), muB(rowValues), sAA(rowValues), sBB(rowValues), sAB(rowValues), padded;
    double sum = 0;
    for (std::int64_t y = 0; y < height; ++y) {
        // Vertical pass first over whole interleaved rows, then a horizontal pass per plane with
        // the same window, which together give the 2-D Gaussian.
        verticalMoments(rowA, rowB, rowValues, y, height, window, vA, vB, vAA, vBB, vAB);
        ImageFilters::blurRow(vA, std::size_t(channels), window, muA, padded);
        ImageFilters::blurRow(vB, std::size_t(channels), window, muB, padded);
        ImageFilters::blurRow(vAA, std::size_t(channels), window, sAA, padded);
        ImageFilters::blurRow(vBB, std::size_t(channels), window, sBB, padded);
        ImageFilters::blurRow(vAB, std::size_t(channels), window, sAB, padded);
        sum += ssimRowSum(muA, muB, sAA, sBB, sAB);
    }
    // sum holds one score per value; dividing by pixels then channels gives the mean, e.g. 64x64x3
    // divides by 12288.
    const double meanOfChannels = sum / (double(width) * double(height));
    return std::clamp(meanOfChannels / double(channels), 0.0, 1.0);
}

// Mean SSIM of two RGBA images of one size, over the float rows `convert` makes
// (`valuesPerPixel` per pixel).
template <class Convert>
double meanSSIMOfImages(const RGBAImage& a, const RGBAImage& b, std::size_t valuesPerPixel, Convert convert) {
    // Cache capacity equals the window length, so all rows read for one output row stay resident
    // and each step in y fills only one new row per image.
    const std::size_t window = ssimWindow().size();
    auto rowsA = imageRows(a, valuesPerPixel, window, convert);
    auto rowsB = imageRows(b, valuesPerPixel, window, convert);
    return meanSSIM([&](std::int64_t y) { return rowsA.row(y); }, [&](std::int64_t y) { return rowsB.row(y); },
                    a.width, a.height, std::int64_t(valuesPerPixel));
}

bool hasTransparency(const RGBAImage& image) {
    for (std::size_t i = 3; i < image.pixels.size(); i += 4) {
        // Only alpha below 250 counts, so near-opaque edge pixels do not trigger the alpha blend.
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
    // The longer side becomes maxDim and the other scales with it, then both are raised to 16:
    // 1000x250 at 256 gives 256x64, while 1000x40 gives 256x16 because 10.24 rounds to 10.
    const double scale = double(maxDim) / double(std::max(origW, origH));
    return {std::max(roundHalfEven(scale * double(origW)), kMinEvalSide),
            std::max(roundHalfEven(scale * double(origH)), kMinEvalSide)};
}

SVGScore scoreSVG(const std::string& svg, const RGBAImage& origRGBA, std::int64_t evalSize,
                  double alphaWeight) {
    // The element count comes from a parse in its own scope, so the document is destroyed before
    // rendering starts.
    std::int64_t elementCount = 0;
    {
        XMLDocument document;
        try {
            document = XMLDocument::parse(svg);
        } catch (const XMLParseError& error) {
            // Parse errors are rethrown as SVGRepairError carrying the parser's message.
            throw SVGRepairError::xmlParseFailed(error.what());
        }
        const XMLElement root = document.root();
        if (!root)
            throw SVGRepairError::missingRoot();
        elementCount = std::int64_t(XMLHelpers::allDescendants(root).size());
    }
    requireWholeBuffer(origRGBA, "Source image");
    const EvaluationSize size = scaledDimensions(origRGBA.width, origRGBA.height, evalSize);
    // Renders at the evaluation size; scoreRendered still checks the size it gets back.
    RenderedRGBA rendered = FerroxVecBridge::renderSVGRGBA(svg, size.width, size.height, std::nullopt, false);
    PixelScore pixels = scoreRendered(
        origRGBA, RGBAImage{std::move(rendered.pixels), rendered.width, rendered.height}, size, alphaWeight);
    return {NativeAccuracyMetrics{pixels.ssim, pixels.edgeIoU, pixels.composite, std::int64_t(svg.size()),
                                  elementCount},
            std::move(pixels.renderedRGBA)};
}

PixelScore scoreRendered(const RGBAImage& origRGBA, RGBAImage rendered, EvaluationSize size,
                         double alphaWeight) {
    requireWholeBuffer(origRGBA, "Source image");
    requireWholeBuffer(rendered, "Rendered image");
    const std::int64_t w = size.width, h = size.height;
    // A rendering within 2 pixels on each side is stretched to size; larger mismatches go through
    // fitCenter, which keeps the aspect ratio and leaves transparent margins.
    if (rendered.width != w || rendered.height != h) {
        const bool nearlyRight = std::abs(rendered.width - w) <= 2 && std::abs(rendered.height - h) <= 2;
        rendered = nearlyRight ? ImageCodec::resizeRGBA(rendered, w, h, false) : fitCenter(rendered, w, h);
    }
    RGBAImage resampled;
    // The source is resized to the evaluation size unless it already has it; resampled owns that
    // copy.
    const RGBAImage& source = resizedTo(origRGBA, w, h, resampled);

    // Colour SSIM runs over three values per pixel, composited over white.
    double ssim = meanSSIMOfImages(source, rendered, 3, compositeRow);
    const double edge = edgeAgreement(compositedLuma(source), compositedLuma(rendered), w, h);
    if (hasTransparency(source)) {
        // With transparency in the source, alpha SSIM is mixed in by alphaWeight: weight 0.3 with
        // colour 0.9 and alpha 0.6 gives 0.7 * 0.9 + 0.3 * 0.6 = 0.81.
        const double alphaSSIM = meanSSIMOfImages(source, rendered, 1, alphaRow);
        ssim = (1.0 - alphaWeight) * ssim + alphaWeight * alphaSSIM;
    }
    // Built from the unrounded values and rounded only on return: 0.81 and 0.6 give 0.7575.
    const double composite = 0.75 * ssim + 0.25 * edge;
    return {round5(ssim), round5(edge), round5(composite), std::move(rendered)};
}

RGBAImage makeDiffHeatmap(const RGBAImage& origRGBA, const RGBAImage& renderedRGBA, double amplification) {
    requireWholeBuffer(origRGBA, "Source image");
    requireWholeBuffer(renderedRGBA, "Rendered image");
    RGBAImage resampled;
    // The source is matched to the rendering's size, not the other way round.
    const RGBAImage& source = resizedTo(origRGBA, renderedRGBA.width, renderedRGBA.height, resampled);
    const std::vector<float> a = compositeOverWhite(source);
    const std::vector<float> b = compositeOverWhite(renderedRGBA);
    const float gain = float(amplification);
    auto unit = [](float v) { return std::clamp(v, 0.0f, 1.0f); };
    auto toByte = [&](float v) { return std::uint8_t(unit(v) * 255.0f); };

    RGBAImage heat{std::vector<std::uint8_t>(renderedRGBA.pixels.size()), renderedRGBA.width,
                   renderedRGBA.height};
    for (std::size_t i = 0, n = a.size() / 3; i < n; ++i) {
        // Mean absolute channel difference over white, times gain, as a fraction of 255: 51 per
        // channel at gain 2 gives 0.4.
        const float d = (std::abs(a[i * 3] - b[i * 3]) + std::abs(a[i * 3 + 1] - b[i * 3 + 1]) +
                         std::abs(a[i * 3 + 2] - b[i * 3 + 2])) /
                        3.0f * gain / 255.0f;
        // std::clamp would pass a NaN through, so it is mapped to 0 first.
        const float t = std::isnan(d) ? 0.0f : unit(d);
        std::uint8_t* out = heat.pixels.data() + i * 4;
        // Piecewise ramp from t, truncated to bytes: t = 0 gives (0, 0, 30), t = 0.4 gives (147,
        // 163, 99) and t = 1 gives (255, 51, 0).
        out[0] = toByte(2.2f * t - 0.3f);
        out[1] = toByte(t < 0.5f ? 1.6f * t : 1.6f - 1.4f * t);
        out[2] = toByte(t < 0.35f ? 1.8f * t + 0.12f : 0.75f - 0.9f * t);
        out[3] = 255;
    }
    return heat;
}

double computeSSIM(std::span<const float> rgbA, std::span<const float> rgbB, std::int64_t width,
                   std::int64_t height, std::int64_t channels) {
    // Non-positive sizes score 0, as do buffers whose length is not width * height * channels.
    if (width <= 0 || height <= 0 || channels <= 0)
        return 0.0;
    const std::size_t n = std::size_t(width) * std::size_t(height);
    if (rgbA.size() != n * std::size_t(channels) || rgbB.size() != n * std::size_t(channels))
        return 0.0;
    const std::size_t rowValues = std::size_t(width) * std::size_t(channels);
    // Rows are read directly from the caller's buffers, so no cache is needed.
    auto rowA = [&](std::int64_t y) { return rgbA.data() + std::size_t(y) * rowValues; };
    auto rowB = [&](std::int64_t y) { return rgbB.data() + std::size_t(y) * rowValues; };
    return meanSSIM(rowA, rowB, width, height, channels);
}

double computeEdgeIoU(std::span<const float> rgbA, std::span<const float> rgbB, std::int64_t width,
                      std::int64_t height) {
    // Empty sizes count as full agreement, mismatched buffers as none.
    if (width <= 0 || height <= 0)
        return 1.0;
    const std::size_t n = std::size_t(width) * std::size_t(height);
    if (rgbA.size() != n * 3 || rgbB.size() != n * 3)
        return 0.0;
    return edgeAgreement(interleavedLuma(rgbA, width), interleavedLuma(rgbB, width), width, height);
}

}  // namespace qv::Scoring
