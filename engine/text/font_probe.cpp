// Rendering one candidate face as a tiny SVG and comparing it with the reference ink.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/fonts/utf8_decoder.h"
#include "engine/pipeline/edge_agreement.h"
#include "engine/pipeline/scoring.h"
#include "engine/text/font_matcher_p.h"
#include "engine/text/font_resolution.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace qv::FontMatcher {

namespace {

// The font layer sets no text smaller than this.
constexpr double kMinimumFontSize = 1;
// Letter spacing this small is rounding noise, not spacing.
constexpr double kSpacingWorthWriting = 0.05;
// A mask pixel is ink when the sum of its three grey channels is below this (about 200 a channel).
constexpr float kMaskInkSum = 600;
// A pixel is ink when at least half covered: its channel sum at most half of white's. Both the
// reference and the renderings are judged so, and a half-covered edge pixel is where the outline
// runs, so neither the reference's hard-sampled edges nor a rendering's shaded rim moves the
// rectangles apart.
constexpr int kRenderedInkSum = 382;
// Weights of the composite score.
constexpr double kSSIMWeight = 0.55, kEdgeWeight = 0.25, kMaskWeight = 0.20;
// How far one refinement step may rescale: more means the first placement was plainly wrong.
constexpr double kMinRefineScale = 0.85, kMaxRefineScale = 1.18;
// Width errors the spacing correction takes on: large enough to matter, small enough to be spacing.
constexpr double kMinWidthError = 0.75, kMaxRelativeWidthError = 0.14;
// Spacing estimates outside this relative width error are a poor face, not spacing.
constexpr double kMinSpacingShare = 0.02, kMaxSpacingShare = 0.15;

std::string formatFixed(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

void appendEscaped(std::string& out, std::string_view text, bool quotes) {
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"':
                if (quotes) {
                    out += "&quot;";
                    break;
                }
                [[fallthrough]];
            default: out += c;
        }
    }
}

std::optional<RenderedRGBA> render(std::string_view text, std::string_view family, int weight,
                                   const CandidatePlacement& placement, const ReferenceEvalImage& eval) {
    try {
        return FerroxVecBridge::renderSVGRGBA(probeSVG(text, family, weight, placement, eval.width, eval.height),
                                              eval.width, eval.height, "#ffffff", false);
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

// The rendering over white, one grey value a pixel: probes draw black on white, so the three
// channels are equal and the first stands for all.
std::vector<float> greyOverWhite(const RenderedRGBA& rendered) {
    std::vector<float> grey(rendered.pixels.size() / 4);
    const std::uint8_t* pixel = rendered.pixels.data();
    for (std::size_t i = 0; i < grey.size(); ++i, pixel += 4) {
        const float a = pixel[3] / 255.0f;
        grey[i] = pixel[0] * a + 255 * (1 - a);
    }
    return grey;
}

// Rows of luma for the edge comparison, made from a grey image as from its three equal channels.
EdgeAgreement::LumaRows lumaRows(const std::vector<float>& grey, std::int64_t width) {
    const std::size_t w = static_cast<std::size_t>(width);
    return [&grey, w](std::int64_t y, float* out) {
        const float* in = grey.data() + static_cast<std::size_t>(y) * w;
        for (std::size_t x = 0; x < w; ++x) out[x] = 0.299f * in[x] + 0.587f * in[x] + 0.114f * in[x];
    };
}

std::optional<geometry::Rect> inkOf(const RenderedRGBA& rendered) {
    return renderedInkRect(rendered.pixels, rendered.width, rendered.height);
}

// The reference's ink judged as a rendering's is. The source's ink rectangle leaves the shaded
// rim out, a rendering's took it in: refining one against the other drew text a tenth too
// small. Measured alike, at the same resolution, the two agree.
geometry::Rect referenceInk(const ReferenceEvalImage& eval) {
    std::vector<std::uint8_t> pixels(eval.grey.size() * 4, 255);
    for (std::size_t i = 0; i < eval.grey.size(); ++i) {
        std::fill_n(&pixels[i * 4], 3, static_cast<std::uint8_t>(std::clamp(eval.grey[i], 0.0f, 255.0f)));
    }
    return renderedInkRect(pixels, eval.width, eval.height)
        .value_or(geometry::Rect{eval.inkX, eval.inkY, eval.inkWidth, eval.inkHeight});
}

}  // namespace

std::string probeSVG(std::string_view text, std::string_view family, int weight, const CandidatePlacement& placement,
                     int width, int height) {
    const std::string w = std::to_string(width), h = std::to_string(height);
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + w + "\" height=\"" + h +
                      "\" viewBox=\"0 0 " + w + " " + h + "\">\n  <text x=\"" + formatFixed(placement.x) + "\" y=\"" +
                      formatFixed(placement.y) + "\" font-family=\"";
    appendEscaped(svg, family, true);
    svg += "\" font-size=\"" + formatFixed(placement.fontSize) + "\" font-weight=\"" + std::to_string(weight) + "\"";
    if (std::abs(placement.letterSpacing) > kSpacingWorthWriting) {
        svg += " letter-spacing=\"" + formatFixed(placement.letterSpacing) + "\"";
    }
    svg += " fill=\"#000000\">";
    appendEscaped(svg, text, false);
    return svg + "</text>\n</svg>";
}

double computeMaskIoU(const std::vector<float>& refGrey, const std::vector<float>& candGrey) {
    const std::size_t n = std::min(refGrey.size(), candGrey.size());
    if (n == 0) return 0;
    std::size_t unionCount = 0, intersection = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const bool a = 3 * refGrey[i] < kMaskInkSum;
        const bool b = 3 * candGrey[i] < kMaskInkSum;
        unionCount += a || b;
        intersection += a && b;
    }
    return unionCount == 0 ? 1.0 : static_cast<double>(intersection) / static_cast<double>(unionCount);
}

std::optional<geometry::Rect> renderedInkRect(const std::vector<std::uint8_t>& pixels, std::int64_t width,
                                              std::int64_t height) {
    if (width <= 0 || height <= 0 || pixels.size() < static_cast<std::size_t>(width * height) * 4) return std::nullopt;
    std::int64_t minX = width, minY = height, maxX = -1, maxY = -1;
    for (std::int64_t y = 0; y < height; ++y) {
        const std::uint8_t* row = &pixels[static_cast<std::size_t>(y * width) * 4];
        for (std::int64_t x = 0; x < width; ++x) {
            if (row[x * 4] + row[x * 4 + 1] + row[x * 4 + 2] > kRenderedInkSum) continue;
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    }
    if (maxX < 0) return std::nullopt;
    return geometry::Rect{static_cast<double>(minX), static_cast<double>(minY), static_cast<double>(maxX - minX + 1),
                          static_cast<double>(maxY - minY + 1)};
}

CandidatePlacement initialPlacement(const PreFilteredCandidate& candidate, const ReferenceEvalImage& eval) {
    CandidatePlacement placement;
    placement.fontSize = eval.inkHeight / std::max(candidate.pathRectAt100.height, 1.0) * 100;
    if (candidate.glyphCount >= 2) {
        const double slack = eval.inkWidth - candidate.pathRectAt100.width * placement.fontSize / 100;
        const double rel = eval.inkWidth >= 1 ? std::abs(slack) / eval.inkWidth : std::abs(slack);
        if (rel >= kMinSpacingShare && rel <= kMaxSpacingShare) {
            placement.letterSpacing = slack / static_cast<double>(candidate.glyphCount - 1);
        }
    }
    // Glyph outlines scale with the size, and spacing moves each glyph by its index times it.
    const double scale = std::max(placement.fontSize, kMinimumFontSize) / 100;
    double left = INFINITY;
    for (std::size_t i = 0; i < candidate.glyphLeftsAt100.size(); ++i) {
        left = std::min(left, candidate.glyphLeftsAt100[i] * scale + static_cast<double>(i) * placement.letterSpacing);
    }
    const bool inked = std::isfinite(left);
    placement.x = eval.inkX - (inked ? left : 0);
    placement.y = eval.inkY - (inked ? candidate.pathRectAt100.y * scale : 0);
    return placement;
}

std::optional<double> scoreCandidate(std::string_view text, const PreFilteredCandidate& candidate,
                                     const CandidatePlacement& placement, const ReferenceEvalImage& eval) {
    const auto rendered = render(text, candidate.family, candidate.weight, placement, eval);
    if (!rendered) return std::nullopt;
    const std::vector<float> candGrey = greyOverWhite(*rendered);
    // Reference and probe are grey, three equal channels, so one channel gives the same mean
    // similarity and the same edges at a third of the cost, which is most of a match's own work.
    const double ssim = Scoring::computeSSIM(eval.grey, candGrey, eval.width, eval.height, 1);
    const bool sameSize = candGrey.size() == eval.grey.size() &&
                          eval.grey.size() == static_cast<std::size_t>(eval.width) * eval.height;
    const double edge = sameSize ? EdgeAgreement::measure(lumaRows(eval.grey, eval.width),
                                                          lumaRows(candGrey, eval.width), eval.width, eval.height)
                                 : 0;
    const double mask = computeMaskIoU(eval.grey, candGrey);
    return kSSIMWeight * ssim + kEdgeWeight * edge + kMaskWeight * mask;
}

CandidatePlacement refinePlacementWithRenderer(std::string_view text, std::string_view family, int weight,
                                               const CandidatePlacement& initial, const ReferenceEvalImage& eval) {
    const auto first = render(text, family, weight, initial, eval);
    const auto firstInk = first ? inkOf(*first) : std::nullopt;
    if (!firstInk) return initial;

    const geometry::Rect target = referenceInk(eval);
    const double scale = std::clamp(target.height / firstInk->height, kMinRefineScale, kMaxRefineScale);
    CandidatePlacement scaled = initial;
    scaled.fontSize *= scale;
    scaled.letterSpacing *= scale;
    const auto second = render(text, family, weight, scaled, eval);
    const auto ink = second ? inkOf(*second) : std::nullopt;
    if (!ink) return scaled;

    CandidatePlacement refined = scaled;
    refined.x += target.x - ink->x;
    refined.y += target.bottom() - ink->bottom();
    const std::size_t characters = fonts::decodeUtf8(fonts::toValidUtf8(text)).size();
    if (characters > 1) {
        const double widthError = target.width - ink->width;
        const double relative = target.width >= 1 ? std::abs(widthError) / target.width : std::abs(widthError);
        if (std::abs(widthError) > kMinWidthError && relative <= kMaxRelativeWidthError) {
            refined.letterSpacing += widthError / static_cast<double>(characters - 1);
        }
    }
    return refined;
}

}  // namespace qv::FontMatcher
