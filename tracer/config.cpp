/*
 * Turns a Config into a runnable Pipeline and parses the stage names that can be given as text.
 * Config::build checks path precision first, then fills each Pipeline slot from a helper: colour
 * fitters, an optional curve-simplify pass, optimizer passes, a compositing strategy and a
 * segmentation frontend. Each helper reads its own subset of the same Config fields. Angles are
 * stored in degrees and go through radians() before any fitter or pass sees them.
 */
#include "tracer/config.h"

#include <algorithm>
#include <numbers>
#include <string>

#include "tracer/colorfit/merge.h"
#include "tracer/colorfit/quantize.h"
#include "tracer/error.h"
#include "tracer/frontend/binary.h"
#include "tracer/frontend/color_cluster.h"
#include "tracer/frontend/watershed.h"
#include "tracer/mosaic/fit.h"
#include "tracer/svg.h"

namespace qv::tracer {

namespace {

// Converts degrees to radians, so the default corner threshold of 60 becomes pi/3, about 1.047.
double radians(int32_t degrees) {
    return static_cast<double>(degrees) / 180.0 * std::numbers::pi;
}

std::unique_ptr<CurveFitter> curve_fitter(const Config& c) {
    switch (c.fit_mode) {
        case FitMode::Pixel:
            return std::make_unique<PixelFitter>();
        case FitMode::Polygon:
            return std::make_unique<PolygonFitter>();
        // Spline breaks out of the switch and uses the shared return below, so any fit_mode not
        // listed also gets a SplineFitter.
        case FitMode::Spline:
            break;
    }
    return std::make_unique<SplineFitter>(radians(c.corner_threshold), c.length_threshold, c.max_iterations,
                                          radians(c.splice_threshold));
}

// Stacked mode fits each layer whole with a CurveFitter. The other modes build a mosaic from a
// segment fitter and a merge threshold.
Compositing compositing(const Config& c) {
    if (c.hierarchical == Hierarchical::Stacked)
        return Compositing::stacked(curve_fitter(c));
    // Watershed maps its 0..255 threshold onto a smaller scale with a floor of 2. The default 128
    // gives 127 / 8 = 15, and 250 gives 5 / 8 = 0, which is raised to 2. Other clusterings use
    // layer_difference directly.
    const int32_t threshold = c.clustering == Clustering::Watershed
                                  ? std::max((255 - c.watershed_threshold) / 8, 2)
                                  : c.layer_difference;
    std::unique_ptr<SegmentFitter> fitter;
    switch (c.fit_mode) {
        case FitMode::Pixel:
            fitter = std::make_unique<PixelSegmentFitter>();
            break;
        case FitMode::Polygon:
            fitter = std::make_unique<PolygonSegmentFitter>();
            break;
        case FitMode::Spline:
            fitter = std::make_unique<SplineSegmentFitter>(radians(c.corner_threshold), c.length_threshold,
                                                           c.max_iterations, radians(c.splice_threshold));
            break;
    }
    return Compositing::mosaic(threshold, std::move(fitter));
}

std::unique_ptr<Frontend> frontend(const Config& c) {
    // filter_speckle is a side length, and the minimum area is its square: the default 4 gives 16
    // pixels. Both factors are widened to 64 bits before multiplying.
    const uint64_t min_area =
        static_cast<uint64_t>(c.filter_speckle) * static_cast<uint64_t>(c.filter_speckle);
    switch (c.clustering) {
        case Clustering::Binary: {
            // The fixed threshold is the default, and the adaptive window and percent replace it
            // only when adaptive is set.
            BinaryFrontend::ThresholdMode mode = BinaryFrontend::Fixed{c.binary_threshold};
            if (c.adaptive)
                mode = BinaryFrontend::Adaptive{c.adaptive_window, c.adaptive_percent};
            return std::make_unique<BinaryFrontend>(mode, min_area, false);
        }
        case Clustering::Watershed:
            return std::make_unique<WatershedFrontend>(min_area,
                                                       static_cast<uint32_t>(c.watershed_threshold));
        case Clustering::ColorCluster:
            break;
    }
    // ColorCluster, and any unlisted clustering, falls through to here. The default
    // color_precision of 6 gives a same-colour shift of 2.
    return std::make_unique<ColorClusterFrontend>(min_area, 8 - c.color_precision, c.layer_difference);
}

// A non-empty palette takes priority over max_colors. Either is followed by MergeAdjacent, while
// KeepColors is returned alone with no merge step.
std::vector<std::unique_ptr<ColorFitter>> color_fitters(const Config& c) {
    std::vector<std::unique_ptr<ColorFitter>> fitters;
    if (!c.palette.empty()) {
        fitters.push_back(std::make_unique<FixedPalette>(c.palette));
    } else if (c.max_colors) {
        fitters.push_back(std::make_unique<AutoQuantize>(*c.max_colors));
    } else {
        fitters.push_back(std::make_unique<KeepColors>());
        return fitters;
    }
    fitters.push_back(std::make_unique<MergeAdjacent>());
    return fitters;
}

std::vector<std::unique_ptr<OptimizerPass>> optimizer_passes(const Config& c) {
    std::vector<std::unique_ptr<OptimizerPass>> passes;
    if (c.optimize == OptimizeLevel::Off)
        return passes;
    // An unset path_precision rounds to 2 places.
    passes.push_back(std::make_unique<QuantizePass>(c.path_precision.value_or(2)));
    passes.push_back(std::make_unique<CleanupPass>());
    return passes;
}

}  // namespace

// Several spellings map to the same mode, including both "bw" and "BW".
Clustering parse_clustering(std::string_view t) {
    if (t == "color" || t == "colorcluster" || t == "color-cluster")
        return Clustering::ColorCluster;
    if (t == "binary" || t == "bw" || t == "BW")
        return Clustering::Binary;
    if (t == "watershed")
        return Clustering::Watershed;
    throw Error("unknown clustering " + std::string(t));
}

Hierarchical parse_hierarchical(std::string_view t) {
    if (t == "stacked")
        return Hierarchical::Stacked;
    if (t == "cutout")
        return Hierarchical::Cutout;
    throw Error("unknown hierarchical mode " + std::string(t));
}

FitMode parse_fit_mode(std::string_view t) {
    if (t == "none" || t == "pixel")
        return FitMode::Pixel;
    if (t == "polygon")
        return FitMode::Polygon;
    if (t == "spline")
        return FitMode::Spline;
    throw Error("unknown fit mode " + std::string(t));
}

Preset parse_preset(std::string_view t) {
    if (t == "bw")
        return Preset::Bw;
    if (t == "poster")
        return Preset::Poster;
    if (t == "photo")
        return Preset::Photo;
    throw Error("unknown preset " + std::string(t));
}

// The precision limit is checked before any stage is built, so an out-of-range value throws and
// constructs nothing.
Pipeline Config::build(const Config& c) {
    if (c.path_precision && *c.path_precision > kMaxPathPrecision)
        throw Error("Formatting argument out of range");
    CurvePasses curve_passes;
    // The simplify pass is added only for a positive tolerance, so 0 or a negative value means no
    // curve passes.
    if (c.simplify_tolerance && *c.simplify_tolerance > 0)
        curve_passes.push_back(
            std::make_unique<SimplifyCurves>(*c.simplify_tolerance, radians(c.corner_threshold)));
    return Pipeline{color_fitters(c),
                    std::move(curve_passes),
                    optimizer_passes(c),
                    compositing(c),
                    frontend(c),
                    c.path_precision,
                    c.optimize != OptimizeLevel::Off,
                    c.optimize == OptimizeLevel::Full};
}

}  // namespace qv::tracer
