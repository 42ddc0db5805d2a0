#include "tracer/fitter.h"

#include <numbers>
#include <type_traits>

#include "clustering/clusters.h"
#include "clustering/path/compound.h"

namespace qv::tracer {

namespace {

// The spline parameters the pixel and polygon fitters pass, which only `Spline` mode reads.
constexpr double kFixedCorner = 60.0 / 180.0 * std::numbers::pi;
constexpr double kFixedSplice = 45.0 / 180.0 * std::numbers::pi;
constexpr double kFixedLength = 4.0;
constexpr size_t kFixedIterations = 10;

FittedGeom to_geom(const clustering::CompoundPathElement& element) {
    return std::visit(
        [](const auto& e) -> FittedGeom {
            using E = std::decay_t<decltype(e)>;
            if constexpr (std::is_same_v<E, clustering::Spline>) {
                FittedGeom::Curves curves;
                const size_t n = e.points.size();
                if (n >= 4 && (n - 1) % 3 == 0) {
                    curves.curves.reserve((n - 1) / 3);
                    for (size_t k = 0; k + 3 < n; k += 3)
                        curves.curves.push_back({e.points[k], e.points[k + 1], e.points[k + 2], e.points[k + 3]});
                }
                return FittedGeom{std::move(curves)};
            } else {
                FittedGeom::Polyline line;
                line.points.reserve(e.path.size());
                for (const auto& p : e.path) line.points.push_back(PointF64{double(p.x), double(p.y)});
                return FittedGeom{std::move(line)};
            }
        },
        element);
}

}  // namespace

std::vector<FittedGeom> fit_layer_outlines(const Layer& layer, PathSimplifyMode mode, double corner,
                                           double length, size_t iterations, double splice) {
    std::vector<FittedGeom> out;
    const clustering::clusters::Clusters parts = layer.mask.image.to_clusters(false);
    for (const auto& part : parts.clusters) {
        const clustering::PointI32 offset{layer.mask.x + part.rect.left, layer.mask.y + part.rect.top};
        const clustering::CompoundPath compound = clustering::clusters::Cluster::image_to_compound_path(
            offset, part.to_binary_image(), mode, corner, length, iterations, splice);
        for (const auto& element : compound.paths) out.push_back(to_geom(element));
    }
    return out;
}

std::vector<FittedGeom> PixelFitter::fit_region(const Layer& layer) const {
    return fit_layer_outlines(layer, PathSimplifyMode::None, kFixedCorner, kFixedLength, kFixedIterations,
                              kFixedSplice);
}

std::vector<FittedGeom> PolygonFitter::fit_region(const Layer& layer) const {
    return fit_layer_outlines(layer, PathSimplifyMode::Polygon, kFixedCorner, kFixedLength, kFixedIterations,
                              kFixedSplice);
}

std::vector<FittedGeom> SplineFitter::fit_region(const Layer& layer) const {
    return fit_layer_outlines(layer, PathSimplifyMode::Spline, corner_threshold_, length_threshold_,
                              max_iterations_, splice_threshold_);
}

}  // namespace qv::tracer
