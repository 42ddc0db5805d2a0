#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "clustering/color.h"
#include "tracer/pipeline.h"

namespace qv::tracer {

enum class Clustering : uint8_t { ColorCluster = 0, Binary = 1, Watershed = 2 };
enum class Hierarchical : uint8_t { Stacked = 0, Cutout = 1 };
enum class FitMode : uint8_t { Pixel = 0, Polygon = 1, Spline = 2 };
// Off: no optimizer passes, absolute commands only. Basic: rounding and clean-up, relative
// commands where shorter. Full: as Basic, plus H, V and S and grouping of equal fills.
enum class OptimizeLevel : uint8_t { Off = 0, Basic = 1, Full = 2 };
enum class Preset : uint8_t { Bw = 0, Poster = 1, Photo = 2 };

// Exact, case-sensitive names; anything else throws Error with "unknown ... {text}".
Clustering parse_clustering(std::string_view text);
Hierarchical parse_hierarchical(std::string_view text);
FitMode parse_fit_mode(std::string_view text);
Preset parse_preset(std::string_view text);

// Describes the chain of stages. Angles are in degrees; `build` converts them.
struct Config {
    std::optional<double> simplify_tolerance;
    std::optional<uint64_t> max_colors;
    std::vector<clustering::Color> palette;
    std::optional<uint32_t> path_precision;
    size_t filter_speckle = 4;
    double length_threshold = 4.0;
    size_t max_iterations = 10;
    double adaptive_percent = 15.0;
    int32_t color_precision = 6;
    int32_t layer_difference = 16;
    int32_t corner_threshold = 60;
    int32_t splice_threshold = 45;
    int32_t adaptive_window = 0;
    int32_t watershed_threshold = 128;
    Hierarchical hierarchical = Hierarchical::Stacked;
    bool adaptive = false;
    Clustering clustering = Clustering::ColorCluster;
    FitMode fit_mode = FitMode::Spline;
    OptimizeLevel optimize = OptimizeLevel::Basic;
    uint8_t binary_threshold = 128;

    // Throws `Error` for stages this build does not offer.
    static Pipeline build(const Config& config);
};

}  // namespace qv::tracer
