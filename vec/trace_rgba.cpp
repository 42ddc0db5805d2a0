/*
 * Turns RGBA pixels into SVG through the tracing engine. trace_rgba_to_svg first checks the
 * dimensions and buffer length, then copies the pixels into an engine image. It builds a pipeline
 * from a config that trace_config fills in full from the four tuning values, runs it, and adds a
 * pixel-size view box to the root tag. Config errors and trace errors are caught separately and
 * rethrown as FfiFailure with distinct prefixes.
 */
#include "vec/trace_rgba.h"

#include <algorithm>

#include "tracer/config.h"
#include "tracer/error.h"
#include "vec/ffi_frame.h"
#include "vec/view_box.h"

namespace qv::vec {
namespace {

tracer::Config trace_config(int32_t filter_speckle, int32_t color_precision, int32_t layer_difference,
                            int32_t path_precision) {
    // Every setting is given here, so a change of the engine's defaults cannot change traces.
    tracer::Config config;
    config.simplify_tolerance = std::nullopt;
    config.max_colors = std::nullopt;
    config.palette = {};
    // A negative path precision keeps the config's own value instead of being clamped.
    if (path_precision >= 0)
        config.path_precision = static_cast<uint32_t>(path_precision);
    // Negative speckle sizes become 0, so -5 traces exactly like 0.
    config.filter_speckle = static_cast<size_t>(std::max(filter_speckle, 0));
    config.length_threshold = 4.0;
    config.max_iterations = 10;
    config.adaptive_percent = 15.0;
    // Out-of-range values take the nearest bound: 0 traces as 1, 12 as 8, and a layer difference
    // of 300 as 255.
    config.color_precision = std::clamp(color_precision, 1, 8);
    config.layer_difference = std::clamp(layer_difference, 1, 255);
    config.corner_threshold = 60;
    config.splice_threshold = 45;
    config.adaptive_window = 0;
    config.watershed_threshold = 128;
    config.hierarchical = tracer::Hierarchical::Stacked;
    config.adaptive = false;
    config.clustering = tracer::Clustering::ColorCluster;
    config.fit_mode = tracer::FitMode::Spline;
    config.optimize = tracer::OptimizeLevel::Basic;
    config.binary_threshold = 128;
    return config;
}

}  // namespace

std::string trace_rgba_to_svg(std::span<const uint8_t> rgba, uint32_t width, uint32_t height,
                              int32_t filter_speckle, int32_t color_precision, int32_t layer_difference,
                              int32_t path_precision) {
    if (width == 0 || height == 0)
        throw FfiFailure("Image dimensions must be non-zero");
    const uint64_t pixel_count = uint64_t{width} * height;
    if (pixel_count >= kTracePixelCountLimit)
        throw FfiFailure("Image dimensions overflow byte length");
    // pixel_count is below 2^62 here, so this product fits in 64 bits.
    const uint64_t expected_length = pixel_count * 4;
    if (rgba.size() != expected_length) {
        throw FfiFailure("RGBA buffer length mismatch: expected " + std::to_string(expected_length) +
                         ", got " + std::to_string(rgba.size()));
    }

    clustering::ColorImage image;
    // The engine works on its own copy, which leaves the caller's pixels untouched.
    image.pixels.assign(rgba.begin(), rgba.end());
    image.width = width;
    image.height = height;

    const tracer::Config config =
        trace_config(filter_speckle, color_precision, layer_difference, path_precision);
    // Held in an optional so building and tracing sit in separate try blocks with their own
    // message prefixes, while the pipeline outlives the first block.
    std::optional<tracer::Pipeline> pipeline;
    try {
        pipeline.emplace(tracer::Config::build(config));
    } catch (const tracer::Error& error) {
        throw FfiFailure(std::string("Facetor config error: ") + error.what());
    }
    std::string svg;
    try {
        svg = pipeline->to_svg(image);
    } catch (const tracer::Error& error) {
        throw FfiFailure(std::string("Facetor trace failed: ") + error.what());
    }
    return insert_view_box(std::move(svg), width, height);
}

}  // namespace qv::vec
