#pragma once
// Input preparation for the model: flatten over white, fit the longer side to a
// square canvas, centre it on mid grey, and record the letterbox geometry so the
// SVG written for the whole canvas can be mapped back onto the source.

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "base/imaging/rgba_image.h"
#include "base/json/record_table.h"

namespace qv {

struct CanvasGeometry {
    std::int64_t origWidth = 0;
    std::int64_t origHeight = 0;
    bool hasAlpha = false;
    // [minX, minY, maxX + 1, maxY + 1] of the visible source pixels.
    std::optional<std::array<std::int64_t, 4>> alphaBBox;
    std::int64_t canvasSize = 0;
    std::int64_t svgGrid = 0;
    std::int64_t fittedWidth = 0;
    std::int64_t fittedHeight = 0;
    std::int64_t padLeft = 0;
    std::int64_t padTop = 0;

    bool operator==(const CanvasGeometry&) const = default;

    double scaleToSVG() const { return double(svgGrid) / double(canvasSize); }
    double svgX() const { return scaleToSVG() * double(padLeft); }
    double svgY() const { return scaleToSVG() * double(padTop); }
    double svgW() const { return scaleToSVG() * double(fittedWidth); }
    double svgH() const { return scaleToSVG() * double(fittedHeight); }
    // The image's rectangle in grid units, "%.2f %.2f %.2f %.2f".
    std::string viewBox() const;
};

struct PreparedInput {
    // canvasSize * canvasSize * 3 bytes of RGB, whatever canvasSize was asked for.
    std::vector<std::uint8_t> canvas2048RGB;
    RGBAImage origRGBA;  // the source as passed in, not flattened
    CanvasGeometry geometry;
};

struct AlphaScan {
    bool hasAlpha = false;
    std::optional<std::array<std::int64_t, 4>> bbox;

    bool operator==(const AlphaScan&) const = default;
};

namespace Preprocess {

inline constexpr std::int64_t kCanvasSize = 2048;
inline constexpr std::int64_t kSVGGrid = 1024;
inline constexpr std::uint8_t kCanvasGrey = 127;

// The source and its letterbox geometry, with the canvas left empty: the tracer and the
// scoring never look at it, and painting 2048 x 2048 pixels costs more than tracing a
// small picture. Throws std::invalid_argument for an image whose buffer does not match
// its sides (or has a side below 1) and for a canvas side below 1.
PreparedInput fitInput(RGBAImage origRGBA, std::int64_t canvasSize = kCanvasSize, std::int64_t svgGrid = kSVGGrid);
// Fills the canvas of a fitted input; resampling errors pass through.
void paintCanvas(PreparedInput& input);

// fitInput, then paintCanvas; the same errors.
PreparedInput prepareInput(RGBAImage origRGBA, std::int64_t canvasSize = kCanvasSize,
                           std::int64_t svgGrid = kSVGGrid);
// Loader errors (ImageCodecError) pass through unchanged.
PreparedInput prepareInput(const std::filesystem::path& from, std::int64_t canvasSize = kCanvasSize,
                           std::int64_t svgGrid = kSVGGrid);
// Loads with the label "memory".
PreparedInput prepareInput(const std::vector<std::uint8_t>& from, std::int64_t canvasSize = kCanvasSize,
                           std::int64_t svgGrid = kSVGGrid);

// Transparency is alpha at most 249; a pixel is visible from alpha 6 on.
AlphaScan detectAlpha(const RGBAImage& image);

}  // namespace Preprocess

template <>
struct RecordTable<CanvasGeometry> {
    using R = CanvasGeometry;
    static constexpr std::string_view name = "CanvasGeometry";
    static constexpr auto members = std::tuple{
        field("origWidth", &R::origWidth),
        field("origHeight", &R::origHeight),
        field("hasAlpha", &R::hasAlpha),
        field("alphaBBox", &R::alphaBBox),
        field("canvasSize", &R::canvasSize),
        field("svgGrid", &R::svgGrid),
        field("fittedWidth", &R::fittedWidth),
        field("fittedHeight", &R::fittedHeight),
        field("padLeft", &R::padLeft),
        field("padTop", &R::padTop),
    };
};

// Read as the JSON library converts (LibraryRecordFamily).
void to_json(nlohmann::json& j, const CanvasGeometry& geometry);
void to_json(nlohmann::ordered_json& j, const CanvasGeometry& geometry);
void from_json(const nlohmann::json& j, CanvasGeometry& geometry);
void from_json(const nlohmann::ordered_json& j, CanvasGeometry& geometry);

}  // namespace qv
