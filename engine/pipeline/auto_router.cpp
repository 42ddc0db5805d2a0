/*
 * Measures a few image statistics on a small resampled copy of an RGBA image and turns them into a
 * routing decision: a mode, a tracer preset, a reason and a confidence. route times
 * analyzeRoutingFeatures and passes its features to decide. decide applies fixed thresholds in
 * order: photographic first, then monochrome line art, otherwise flat geometry. The preset table
 * and raw-string conversions serve both the decision and JSON, where every to_json/from_json
 * overload hands the record to RecordJSON.
 */
#include "engine/pipeline/auto_router.h"

#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cmath>

#include <nlohmann/json.hpp>

#include "base/json/record_codec.h"
#include "base/json/record_families.h"
#include "engine/pipeline/image_filters.h"
#include "engine/pipeline/rounding.h"

namespace qv {

std::string_view rawValue(FacetorPreset preset) {
    switch (preset) {
        case FacetorPreset::defaultPreset:
            return "default";
        case FacetorPreset::bwLineArt:
            return "bw_line_art";
        case FacetorPreset::photoDetailed:
            return "photo_detailed";
    }
    // Reached only for a value outside the three enumerators, which is written as "default".
    return "default";
}

// Compares against each preset's rawValue, so matching is exact and case-sensitive; any other
// string gives nullopt.
std::optional<FacetorPreset> facetorPresetFromRaw(std::string_view raw) {
    for (auto preset :
         {FacetorPreset::defaultPreset, FacetorPreset::bwLineArt, FacetorPreset::photoDetailed}) {
        if (rawValue(preset) == raw)
            return preset;
    }
    return std::nullopt;
}

namespace {

struct PresetParameters {
    int filterSpeckle, colorPrecision, layerDifference, pathPrecision;
};

// One table feeds the four accessors below, so a preset's numbers change in one place; an
// out-of-range value gets the default row.
PresetParameters parameters(FacetorPreset preset) {
    switch (preset) {
        case FacetorPreset::defaultPreset:
            return {4, 6, 16, 3};
        case FacetorPreset::bwLineArt:
            return {2, 4, 32, 4};
        case FacetorPreset::photoDetailed:
            return {2, 8, 8, 3};
    }
    return {4, 6, 16, 3};
}

}  // namespace

int filterSpeckle(FacetorPreset preset) {
    return parameters(preset).filterSpeckle;
}
int colorPrecision(FacetorPreset preset) {
    return parameters(preset).colorPrecision;
}
int layerDifference(FacetorPreset preset) {
    return parameters(preset).layerDifference;
}
int pathPrecision(FacetorPreset preset) {
    return parameters(preset).pathPrecision;
}

// Only fast and facetor modes get their own text; automatic and accurate both fall through to the
// semantic label.
std::string RouteDecision::shortLabel() const {
    switch (selectedMode) {
        case NativeTraceMode::fast:
            return "Auto → Fast AI";
        case NativeTraceMode::facetor:
            return "Auto → Vurur Arizu";
        case NativeTraceMode::automatic:
        case NativeTraceMode::accurate:
            break;
    }
    return "Auto → Semantic AI";
}

namespace AutoRouter {
namespace {

// measurementSize caps the longer side at kMaxSide and raises each side to kMinSide, which leaves
// at least a one-pixel interior for the Sobel counts.
constexpr std::int64_t kMaxSide = 160;
constexpr std::int64_t kMinSide = 3;
// Pixels whose alpha is below kVisibleAlpha count as transparent and add nothing to the ink or
// colour counts.
constexpr int kVisibleAlpha = 20;

// Features are stored rounded to five places, so decide's thresholds and the JSON record both see
// the rounded values.
double round5(double x) {
    return roundToPlaces(x, 5);
}

struct Composited {
    int r, g, b;
};

// Blends a pixel over white with integer division. Example: channel 0 at alpha 128 gives (0 +
// 127*255)/255 = 127.
Composited overWhite(const std::uint8_t* px) {
    const int a = px[3];
    if (a == 255)
        return {px[0], px[1], px[2]};
    auto channel = [a](int c) { return (c * a + (255 - a) * 255) / 255; };
    return {channel(px[0]), channel(px[1]), channel(px[2])};
}

// Checks w*h*4 without signed overflow. An overflowing product or a short buffer both return
// false, and the caller then measures a zero-filled copy.
bool holdsWholeImage(const RGBAImage& rgba, std::int64_t w, std::int64_t h) {
    std::int64_t bytes = 0;
    if (__builtin_mul_overflow(w, h, &bytes) || __builtin_mul_overflow(bytes, std::int64_t{4}, &bytes))
        return false;
    return std::int64_t(rgba.pixels.size()) >= bytes;
}

}  // namespace

// Sides below 1 are taken as 1. Example: 1000x500 scales by 0.16 to 160x80; 10x2 keeps scale 1 and
// becomes 10x3; 2000x5 rounds its short side to 0, which is raised to 3.
MeasurementSize measurementSize(std::int64_t width, std::int64_t height) {
    const std::int64_t w = std::max<std::int64_t>(width, 1);
    const std::int64_t h = std::max<std::int64_t>(height, 1);
    const double scale = std::min(double(kMaxSide) / double(std::max(w, h)), 1.0);
    return {std::max(roundHalfEven(scale * double(w)), kMinSide),
            std::max(roundHalfEven(scale * double(h)), kMinSide)};
}

RoutingFeatures analyzeRoutingFeatures(const RGBAImage& rgba) {
    const std::int64_t w = std::max<std::int64_t>(rgba.width, 1);
    const std::int64_t h = std::max<std::int64_t>(rgba.height, 1);
    const auto [sw, sh] = measurementSize(w, h);
    const std::int64_t n = sw * sh;

    // A zero-filled copy has alpha 0 everywhere, giving alphaFraction 1, no visible pixels and an
    // ink ratio of 0.
    std::vector<std::uint8_t> scaled = holdsWholeImage(rgba, w, h)
                                           ? ImageFilters::resampleRGBA8(rgba.pixels, w, h, sw, sh)
                                           : std::vector<std::uint8_t>(std::size_t(n) * 4, 0);
    const std::vector<std::uint8_t> blurred = ImageFilters::boxBlur3x3RGBA8(scaled, sw, sh);

    // One bit for each colour at 5 bits per channel: 512 words of 64 bits cover the 15-bit index
    // exactly.
    std::array<std::uint64_t, 512> colourBins{};
    std::int64_t transparent = 0, visible = 0, ink = 0;
    std::vector<float> luma(static_cast<std::size_t>(n));
    for (std::int64_t i = 0; i < n; ++i) {
        const std::uint8_t* a = scaled.data() + i * 4;
        const std::uint8_t* b = blurred.data() + i * 4;
        if (a[3] < kVisibleAlpha) {
            ++transparent;
            // Transparent pixels read as white luma, so edges against transparency count in the
            // Sobel pass like edges against white.
            luma[std::size_t(i)] = 255.0f;
            continue;
        }
        ++visible;
        const Composited c = overWhite(a);
        const int spread = std::max({c.r, c.g, c.b}) - std::min({c.r, c.g, c.b});
        // The weights sum to 256, so the division yields a weighted average in 0..255.
        const int l = (54 * c.r + 183 * c.g + 19 * c.b) / 256;
        // Ink means nearly grey (channel spread at most 26) and either dark or light. Mid-tone
        // greys and saturated colours do not count.
        if (spread <= 26 && (l <= 92 || l >= 184))
            ++ink;
        // A colour is binned only when the pixel is visible in both the sharp and the blurred
        // copy, and the colour comes from the blurred one.
        if (b[3] >= kVisibleAlpha) {
            const Composited cb = overWhite(b);
            // Example: blurred (255,0,8) gives 31*1024 + 0 + 1 = 31745, which is word 496, bit 1.
            const int bit = (cb.r >> 3) * 1024 + (cb.g >> 3) * 32 + (cb.b >> 3);
            colourBins[std::size_t(bit >> 6)] |= std::uint64_t{1} << (bit & 63);
        }
        luma[std::size_t(i)] = float(std::min(l, 255));
    }

    RoutingFeatures features;
    for (std::uint64_t word : colourBins) features.quantizedColorCount += std::popcount(word);
    features.monochromeInkRatio = visible > 0 ? round5(double(ink) / double(visible)) : 0.0;
    // n is at least 9, since both measured sides are at least 3.
    features.alphaFraction = round5(double(transparent) / double(n));

    const std::vector<float> magnitude = ImageFilters::sobelMagnitude(luma, sw, sh);
    std::int64_t smooth = 0, textured = 0;
    for (std::int64_t y = 1; y < sh - 1; ++y) {
        for (std::int64_t x = 1; x < sw - 1; ++x) {
            const float m = magnitude[std::size_t(y * sw + x)];
            // The bands overlap: a magnitude from 12 to 18 counts as both smooth and textured.
            smooth += (m >= 1.5f && m <= 18.0f);
            textured += (m >= 12.0f);
        }
    }
    // The interior has at least one pixel because both sides are at least 3; the max only guards
    // the division.
    const double interior = double(std::max<std::int64_t>((sw - 2) * (sh - 2), 1));
    features.gradientSmoothnessRatio = round5(double(smooth) / interior);
    features.sobelTextureDensity = round5(double(textured) / interior);
    return features;
}

RouteDecision decide(const RoutingFeatures& features, double elapsedMs) {
    const std::int64_t c = features.quantizedColorCount;
    const double g = features.gradientSmoothnessRatio;
    const double t = features.sobelTextureDensity;
    const double k = features.monochromeInkRatio;

    // Example: 300 colours with smoothness 0.15 passes the first clause; 480 colours passes on
    // count alone; smoothness 0.24 passes at any count.
    const bool photographic = (c > 259 && g >= 0.14) || (c >= 320 && t >= 0.24) || c > 479 || g >= 0.24;
    if (photographic) {
        // Example: c=300, g=0.15 gives 0.125 + 0.72 + 0.0675 = 0.9125. Colour count is capped at
        // 800 and the result at 0.98.
        const double raw = std::min(double(std::min<std::int64_t>(c, 800)) / 2400.0 + 0.72 + 0.45 * g, 0.98);
        return {NativeTraceMode::facetor,
                FacetorPreset::photoDetailed,
                std::string(kPhotographicReason),
                roundToPlaces(raw, 4),
                elapsedMs,
                features};
    }
    // Checked only for non-photographic images. An image with no visible pixels has ink ratio 0
    // and falls through to the last rule.
    if (k >= 0.9 && c <= 40) {
        return {NativeTraceMode::accurate,
                FacetorPreset::bwLineArt,
                std::string(kLineArtReason),
                0.9,
                elapsedMs,
                features};
    }
    return {NativeTraceMode::accurate,
            FacetorPreset::defaultPreset,
            std::string(kFlatGeometryReason),
            0.92,
            elapsedMs,
            features};
}

RouteDecision route(const RGBAImage& rgba) {
    // Only the feature analysis is timed, not decide; the milliseconds are rounded to two places.
    const auto start = std::chrono::steady_clock::now();
    const RoutingFeatures features = analyzeRoutingFeatures(rgba);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    const double ms = std::chrono::duration<double, std::milli>(elapsed).count();
    return decide(features, roundToPlaces(ms, 2));
}

}  // namespace AutoRouter

void to_json(nlohmann::json& j, FacetorPreset p) {
    RecordJSON::writeRawValue(j, p);
}
void to_json(nlohmann::ordered_json& j, FacetorPreset p) {
    RecordJSON::writeRawValue(j, p);
}
void from_json(const nlohmann::json& j, FacetorPreset& p) {
    p = RecordJSON::readRawValue<FacetorPreset>(j, libraryRecords());
}
void from_json(const nlohmann::ordered_json& j, FacetorPreset& p) {
    p = RecordJSON::readRawValue<FacetorPreset>(j, libraryRecords());
}

void to_json(nlohmann::json& j, const RoutingFeatures& f) {
    RecordJSON::write(j, f);
}
void to_json(nlohmann::ordered_json& j, const RoutingFeatures& f) {
    RecordJSON::write(j, f);
}
void from_json(const nlohmann::json& j, RoutingFeatures& f) {
    RecordJSON::read(j, f, libraryRecords());
}
void from_json(const nlohmann::ordered_json& j, RoutingFeatures& f) {
    RecordJSON::read(j, f, libraryRecords());
}

void to_json(nlohmann::json& j, const RouteDecision& d) {
    RecordJSON::write(j, d);
}
void to_json(nlohmann::ordered_json& j, const RouteDecision& d) {
    RecordJSON::write(j, d);
}
void from_json(const nlohmann::json& j, RouteDecision& d) {
    RecordJSON::read(j, d, libraryRecords());
}
void from_json(const nlohmann::ordered_json& j, RouteDecision& d) {
    RecordJSON::read(j, d, libraryRecords());
}

}  // namespace qv
