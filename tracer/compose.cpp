#include "tracer/compose.h"

#include <algorithm>

namespace qv::tracer {

std::vector<SubPath> fit_layer(const CurveFitter& fitter, const Layer& layer, const CurvePasses& passes) {
    std::vector<SubPath> kept;
    for (FittedGeom geom : fitter.fit_region(layer)) {
        for (const auto& pass : passes) geom = pass->ring(std::move(geom));
        SubPath sub = geom.into_closed_subpath();
        if (!sub.cmds.empty())
            kept.push_back(std::move(sub));
    }
    return kept;
}

namespace {

void append_shape(std::vector<Shape>& shapes, const CurveFitter& fitter, const Layer& layer,
                  const CurvePasses& passes) {
    std::vector<SubPath> subs = fit_layer(fitter, layer, passes);
    if (subs.empty())
        return;
    Shape shape;
    shape.paths.subpaths = std::move(subs);
    shape.color = layer.color;
    shapes.push_back(std::move(shape));
}

}  // namespace

std::vector<Shape> compose_stacked(const std::vector<Layer>& layers, const CurveFitter& fitter,
                                   const CurvePasses& passes) {
    std::vector<Shape> shapes;
    for (const Layer& layer : layers) append_shape(shapes, fitter, layer, passes);
    return shapes;
}

Compositing Compositing::stacked(std::unique_ptr<CurveFitter> fitter) {
    return Compositing(std::move(fitter));
}

std::vector<Shape> Compositing::compose_with(const Segmentation& seg, const CurvePasses& passes,
                                             const Ctx& ctx) const {
    std::vector<Shape> shapes;
    const size_t n = seg.layers.size();
    for (size_t i = 0; i < n; ++i) {
        ctx.check();
        append_shape(shapes, *fitter_, seg.layers[i], passes);
        ctx.report(1, std::min(static_cast<float>(i + 1) / static_cast<float>(n), 1.0f));
    }
    return shapes;
}

std::vector<Shape> Compositing::compose(const Segmentation& seg, const CurvePasses& passes) const {
    return compose_stacked(seg.layers, *fitter_, passes);
}

}  // namespace qv::tracer
