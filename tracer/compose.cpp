/*
 * Turns a segmentation into shapes under one of two layouts. Compositing holds either a
 * CurveFitter for the stacked layout or a SegmentFitter with a merge threshold for the mosaic
 * layout, and compose() and compose_with() pick the layout by which one is set. In the stacked
 * layout fit_layer() fits every outline of one layer and sends it through the curve passes, and
 * append_shape() turns that into one shape per layer; the mosaic layout is delegated to
 * compose_mosaic().
 */
#include "tracer/compose.h"

#include <algorithm>

#include "tracer/mosaic/compose.h"

namespace qv::tracer {

std::vector<SubPath> fit_layer(const CurveFitter& fitter, const Layer& layer, const CurvePasses& passes) {
    std::vector<SubPath> kept;
    for (FittedGeom geom : fitter.fit_region(layer)) {
        // The passes run in vector order, each taking the previous one's output.
        for (const auto& pass : passes) geom = pass->ring(std::move(geom));
        SubPath sub = geom.into_closed_subpath();
        // An outline that ends up with no commands after the passes is dropped.
        if (!sub.cmds.empty())
            kept.push_back(std::move(sub));
    }
    return kept;
}

namespace {

void append_shape(std::vector<Shape>& shapes, const CurveFitter& fitter, const Layer& layer,
                  const CurvePasses& passes) {
    std::vector<SubPath> subs = fit_layer(fitter, layer, passes);
    // A layer whose every outline was dropped produces no shape, so the shape list can be shorter
    // than the layer list.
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

// Only one of the two fitters is set; the mosaic factory sets segment_fitter_, and the compose
// methods branch on it.
Compositing Compositing::stacked(std::unique_ptr<CurveFitter> fitter) {
    Compositing c;
    c.fitter_ = std::move(fitter);
    return c;
}

Compositing Compositing::mosaic(int32_t merge_threshold, std::unique_ptr<SegmentFitter> fitter) {
    Compositing c;
    c.segment_fitter_ = std::move(fitter);
    c.merge_threshold_ = merge_threshold;
    return c;
}

// Defined here rather than in the header because SegmentFitter is only forward-declared there, and
// destroying a unique_ptr needs the complete type.
Compositing::Compositing(Compositing&&) noexcept = default;
Compositing& Compositing::operator=(Compositing&&) noexcept = default;
Compositing::~Compositing() = default;

std::vector<Shape> Compositing::compose_with(const Segmentation& seg, const CurvePasses& passes,
                                             const Ctx& ctx) const {
    if (segment_fitter_) {
        ctx.check();
        // The mosaic is one call, so progress only jumps from 0 to 1.
        ctx.report(1, 0.0f);
        std::vector<Shape> shapes = compose_mosaic(seg, *segment_fitter_, merge_threshold_, passes);
        ctx.check();
        ctx.report(1, 1.0f);
        return shapes;
    }
    std::vector<Shape> shapes;
    const size_t n = seg.layers.size();
    for (size_t i = 0; i < n; ++i) {
        ctx.check();
        append_shape(shapes, *fitter_, seg.layers[i], passes);
        // Progress is the fraction of layers done, e.g. 0.5 after the second of four; with no
        // layers nothing is reported.
        ctx.report(1, std::min(static_cast<float>(i + 1) / static_cast<float>(n), 1.0f));
    }
    return shapes;
}

std::vector<Shape> Compositing::compose(const Segmentation& seg, const CurvePasses& passes) const {
    // The same choice as compose_with(), without cancellation checks or progress reports.
    if (segment_fitter_)
        return compose_mosaic(seg, *segment_fitter_, merge_threshold_, passes);
    return compose_stacked(seg.layers, *fitter_, passes);
}

}  // namespace qv::tracer
