// Separating ink from background inside a recognised box, and the grey reference every probe
// rendering is compared with.
#include <algorithm>
#include <array>
#include <cmath>

#include "engine/text/font_matcher_p.h"

namespace qv::FontMatcher {

namespace {

// Pixels at least this opaque take part in colour statistics.
constexpr int kOpaqueAlpha = 128;
// A box this transparent has no background of its own to measure.
constexpr double kTransparentShare = 0.15;
// Without a background, only nearly opaque pixels show the ink's colour.
constexpr int kInkAlphaOnTransparency = 180;
// Colours closer than this to the background are background, however the ink compares.
constexpr double kMinimumInkContrast = 28;
// Of the colours far from the background, those past this share of the farthest are ink.
constexpr double kInkShareOfFarthest = 0.55;
// The foreground when nothing in the box stands out: a near black.
constexpr RGB kDefaultForeground{28, 28, 30};
// The ink scan's tolerances: near the ink colour, and clear of the background.
constexpr int kInkColourTolerance = 75;
constexpr int kInkBackgroundClearance = 35;
// The reference shows this much margin around the ink, and is at most this large.
constexpr double kReferenceMarginShare = 0.08;
constexpr double kReferenceMaxSide = 180;
constexpr int kReferenceMinSide = 24;
// Coverage tolerances of the reference: far from the ink colour is no ink at all.
constexpr double kOpaqueCoverageLimit = 95;
constexpr double kTransparentCoverageLimit = 85;

int distanceSquared(const std::uint8_t* pixel, RGB colour) {
    const int dr = pixel[0] - colour.red, dg = pixel[1] - colour.green, db = pixel[2] - colour.blue;
    return dr * dr + dg * dg + db * db;
}

double distance(const std::uint8_t* pixel, RGB colour) { return std::sqrt(static_cast<double>(distanceSquared(pixel, colour))); }

// The least whole squared distance whose root reaches the distance: whole squares compare as
// their roots do, without a root per pixel.
int smallestSquareReaching(double distance) {
    int square = static_cast<int>(std::ceil(distance * distance));
    while (square > 0 && std::sqrt(static_cast<double>(square - 1)) >= distance) --square;
    while (std::sqrt(static_cast<double>(square)) < distance) ++square;
    return square;
}

// Per channel, the element at count / 2 of the sorted bytes, counted rather than sorted.
struct ChannelSamples {
    std::array<std::array<std::size_t, 256>, 3> histograms{};
    std::size_t count = 0;
    void add(const std::uint8_t* pixel) {
        for (int c = 0; c < 3; ++c) ++histograms[c][pixel[c]];
        ++count;
    }
    bool empty() const { return count == 0; }
    RGB upperMedian() const {
        int out[3];
        for (int c = 0; c < 3; ++c) {
            std::size_t below = 0;
            int value = 0;
            while (below + histograms[c][value] <= count / 2) below += histograms[c][value++];
            out[c] = value;
        }
        return {out[0], out[1], out[2]};
    }
};

}  // namespace

ForegroundAnalysis analyzeForegroundAndInkRect(const RGBAImage& image, const RecognizedTextBox& box) {
    const std::int64_t W = image.width, H = image.height;
    const std::int64_t x0 = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(box.x)), 0, W - 1);
    const std::int64_t y0 = std::clamp<std::int64_t>(static_cast<std::int64_t>(std::floor(box.y)), 0, H - 1);
    const std::int64_t x1 = std::max(x0 + 1, std::min(static_cast<std::int64_t>(std::ceil(box.x + box.width)), W));
    const std::int64_t y1 = std::max(y0 + 1, std::min(static_cast<std::int64_t>(std::ceil(box.y + box.height)), H));
    const double area = static_cast<double>((x1 - x0) * (y1 - y0));
    auto pixelAt = [&](std::int64_t x, std::int64_t y) { return &image.pixels[static_cast<std::size_t>(y * W + x) * 4]; };

    ForegroundAnalysis analysis;
    std::int64_t transparentCount = 0;
    ChannelSamples border;
    for (std::int64_t y = y0; y < y1; ++y) {
        for (std::int64_t x = x0; x < x1; ++x) {
            const std::uint8_t* pixel = pixelAt(x, y);
            if (pixel[3] < kOpaqueAlpha) {
                ++transparentCount;
            } else if (x <= x0 + 1 || x >= x1 - 2 || y <= y0 + 1 || y >= y1 - 2) {
                border.add(pixel);
            }
        }
    }
    analysis.hasOpaqueBG = transparentCount < kTransparentShare * area;
    if (analysis.hasOpaqueBG && !border.empty()) analysis.bgRGB = border.upperMedian();

    ChannelSamples foreground;
    if (!analysis.hasOpaqueBG) {
        for (std::int64_t y = y0; y < y1; ++y) {
            for (std::int64_t x = x0; x < x1; ++x) {
                if (pixelAt(x, y)[3] >= kInkAlphaOnTransparency) foreground.add(pixelAt(x, y));
            }
        }
    } else {
        // Two passes: the farthest colour sets the bar the second holds each pixel to.
        int farthestSquared = -1;
        for (std::int64_t y = y0; y < y1; ++y) {
            for (std::int64_t x = x0; x < x1; ++x) {
                const std::uint8_t* pixel = pixelAt(x, y);
                if (pixel[3] >= kOpaqueAlpha) {
                    farthestSquared = std::max(farthestSquared, distanceSquared(pixel, analysis.bgRGB));
                }
            }
        }
        const double farthest = farthestSquared < 0 ? 0 : std::sqrt(static_cast<double>(farthestSquared));
        const int inkSquared =
            smallestSquareReaching(std::max(kInkShareOfFarthest * farthest, kMinimumInkContrast));
        for (std::int64_t y = y0; y < y1; ++y) {
            for (std::int64_t x = x0; x < x1; ++x) {
                const std::uint8_t* pixel = pixelAt(x, y);
                if (pixel[3] >= kOpaqueAlpha && distanceSquared(pixel, analysis.bgRGB) >= inkSquared) {
                    foreground.add(pixel);
                }
            }
        }
    }
    analysis.fgRGB = foreground.empty() ? kDefaultForeground : foreground.upperMedian();
    analysis.foregroundHex = ColorUtils::rgbToHex(analysis.fgRGB);

    // The box may cut through ascenders and descenders: look a little beyond it.
    const std::int64_t pad =
        std::max<std::int64_t>(3, std::min<std::int64_t>(14, static_cast<std::int64_t>(std::ceil(0.08 * box.height))));
    std::int64_t minX = W, minY = H, maxX = -1, maxY = -1;
    for (std::int64_t y = std::max<std::int64_t>(0, y0 - pad); y < std::min(y1 + pad, H); ++y) {
        for (std::int64_t x = std::max<std::int64_t>(0, x0 - pad); x < std::min(x1 + pad, W); ++x) {
            const std::uint8_t* pixel = pixelAt(x, y);
            if (pixel[3] < kOpaqueAlpha || distanceSquared(pixel, analysis.fgRGB) > kInkColourTolerance * kInkColourTolerance) {
                continue;
            }
            if (analysis.hasOpaqueBG &&
                distanceSquared(pixel, analysis.bgRGB) < kInkBackgroundClearance * kInkBackgroundClearance) {
                continue;
            }
            minX = std::min(minX, x), maxX = std::max(maxX, x);
            minY = std::min(minY, y), maxY = std::max(maxY, y);
        }
    }
    analysis.inkRect = maxX < 0 ? geometry::Rect{box.x, box.y, box.width, box.height}
                                : geometry::Rect{static_cast<double>(minX), static_cast<double>(minY),
                                                 static_cast<double>(maxX - minX + 1), static_cast<double>(maxY - minY + 1)};
    return analysis;
}

ReferenceEvalImage buildReferenceEvalImage(const RGBAImage& image, const geometry::Rect& inkRect, RGB fgRGB,
                                           RGB bgRGB, bool hasOpaqueBG) {
    const double w = inkRect.width, h = inkRect.height;
    const double padX = std::max(kReferenceMarginShare * w, 2.0), padY = std::max(kReferenceMarginShare * h, 2.0);
    const double cropW = w + 2 * padX, cropH = h + 2 * padY;
    const double scale = std::min(kReferenceMaxSide / std::max(cropW, cropH), 1.0);

    // One scale both ways: a side raised to the minimum shows more of the source around the ink
    // instead of stretching it, so the reference keeps the lettering's aspect that every probe,
    // drawn unstretched, is compared with.
    ReferenceEvalImage eval;
    eval.width = std::max(kReferenceMinSide, static_cast<int>(std::round(cropW * scale)));
    eval.height = std::max(kReferenceMinSide, static_cast<int>(std::round(cropH * scale)));
    const double marginX = (eval.width / scale - w) / 2, marginY = (eval.height / scale - h) / 2;
    eval.inkX = marginX * scale;
    eval.inkY = marginY * scale;
    eval.inkWidth = w * scale;
    eval.inkHeight = h * scale;
    eval.grey.assign(static_cast<std::size_t>(eval.width) * eval.height, 255.0f);

    for (int row = 0; row < eval.height; ++row) {
        const double sourceY = std::floor((row + 0.5) / scale + inkRect.y - marginY);
        if (sourceY < 0 || sourceY >= static_cast<double>(image.height)) continue;
        for (int col = 0; col < eval.width; ++col) {
            const double sourceX = std::floor((col + 0.5) / scale + inkRect.x - marginX);
            if (sourceX < 0 || sourceX >= static_cast<double>(image.width)) continue;
            const std::uint8_t* pixel =
                &image.pixels[static_cast<std::size_t>(static_cast<std::int64_t>(sourceY) * image.width +
                                                       static_cast<std::int64_t>(sourceX)) * 4];
            double coverage = 0;
            if (hasOpaqueBG) {
                const double dFg = distance(pixel, fgRGB), dBg = distance(pixel, bgRGB);
                if (dFg + dBg > 0.001 && dFg <= kOpaqueCoverageLimit) {
                    coverage = std::clamp(dBg / std::max(dFg + dBg, 1.0), 0.0, 1.0);
                }
            } else if (distance(pixel, fgRGB) <= kTransparentCoverageLimit) {
                coverage = pixel[3] / 255.0;
            }
            eval.grey[static_cast<std::size_t>(row) * eval.width + col] = static_cast<float>((1 - coverage) * 255);
        }
    }
    return eval;
}

}  // namespace qv::FontMatcher
