#pragma once
// How well an SVG reproduces its source image: structural similarity over the
// colours (and the alpha channel when the source has transparency), a tolerant
// agreement of the two Sobel edge maps, and their composite; plus a false-colour
// map of where a render differs from its source.

#include <cstdint>
#include <span>
#include <string>

#include "base/imaging/rgba_image.h"
#include "engine/pipeline/native_engine_protocol.h"

namespace qv::Scoring {

// What the pipeline scores with.
inline constexpr std::int64_t kEvalSize = 512;
inline constexpr double kAlphaWeight = 0.1;

struct EvaluationSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
    bool operator==(const EvaluationSize&) const = default;
};

struct SVGScore {
    NativeAccuracyMetrics metrics;
    RGBAImage renderedRGBA;  // straight RGBA at the evaluation size
};

// The pixel half of a score; the three figures are rounded to 5 decimals.
struct PixelScore {
    double ssim = 0;
    double edgeIoU = 0;
    double composite = 0;
    RGBAImage renderedRGBA;
};

// The longest side becomes maxDim; neither side goes below 16.
EvaluationSize scaledDimensions(std::int64_t origW, std::int64_t origH, std::int64_t maxDim);

// Throws SVGRepairError for text that is not XML or has no root (before rendering),
// and the renderer's FerroxVecError.
SVGScore scoreSVG(const std::string& svg, const RGBAImage& origRGBA, std::int64_t evalSize = kEvalSize,
                  double alphaWeight = kAlphaWeight);

// scoreSVG in its two stages, for a caller that uses the render while it is compared (an edit's
// answer encodes it and its heat map meanwhile). The first checks the text, counts its elements
// and renders it at the evaluation size, with scoreSVG's errors; the second compares that render
// with its source. scoreRender(renderForScore(svg, orig, n), orig, w) is scoreSVG(svg, orig, n, w).
struct SVGRender {
    std::int64_t byteSize = 0;
    std::int64_t elementCount = 0;
    EvaluationSize size;
    RGBAImage renderedRGBA;
};
SVGRender renderForScore(const std::string& svg, const RGBAImage& origRGBA, std::int64_t evalSize = kEvalSize);
SVGScore scoreRender(SVGRender render, const RGBAImage& origRGBA, double alphaWeight = kAlphaWeight);

// Compares a render with its source at `size`. A render of another size is resampled
// when it is off by at most 2 pixels a side, and otherwise fitted and centred.
PixelScore scoreRendered(const RGBAImage& origRGBA, RGBAImage rendered, EvaluationSize size,
                         double alphaWeight);

// An opaque image of the render's size; (0, 0, 30) where the two agree.
RGBAImage makeDiffHeatmap(const RGBAImage& origRGBA, const RGBAImage& renderedRGBA, double amplification);

// Mean SSIM over `channels` interleaved float channels (0 to 255), Gaussian window
// of 11 taps with sigma 1.5; 0 when the arrays do not hold width * height * channels values.
double computeSSIM(std::span<const float> rgbA, std::span<const float> rgbB, std::int64_t width,
                   std::int64_t height, std::int64_t channels);

// Symmetric edge agreement of two float RGB images, each edge allowed one pixel of slack.
double computeEdgeIoU(std::span<const float> rgbA, std::span<const float> rgbB, std::int64_t width,
                      std::int64_t height);

}  // namespace qv::Scoring
