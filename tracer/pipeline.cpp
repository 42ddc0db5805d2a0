/*
 * Runs the stages of a Pipeline: the frontend segments the image, the colour fitters adjust the
 * segmentation, compositing turns it into shapes through the curve passes, and the optimizer
 * passes finish the document. apply_stages takes the segmentation by value, so the fitters change
 * a copy. The forms without progress pass a default Ctx.
 */
#include "tracer/pipeline.h"

#include <algorithm>

#include "tracer/svg.h"

namespace qv::tracer {

VectorDocument apply_stages(const Pipeline& pipeline, Segmentation seg, const Ctx& ctx) {
    // Fitters change seg in place in list order, and cancellation is checked after each one.
    for (const auto& fitter : pipeline.color_fitters) {
        fitter->fit(seg);
        ctx.check();
    }
    VectorDocument doc;
    doc.shapes = pipeline.compositing.compose_with(seg, pipeline.curve_passes, ctx);
    doc.width = seg.width;
    doc.height = seg.height;
    // n is at least 1 to avoid dividing by zero; with three passes the reports are 1/3, 2/3 and 1.
    const size_t n = std::max<size_t>(pipeline.optimizer_passes.size(), 1);
    for (size_t i = 0; i < pipeline.optimizer_passes.size(); ++i) {
        ctx.check();
        pipeline.optimizer_passes[i]->run(doc);
        ctx.report(2, std::min(static_cast<float>(i + 1) / static_cast<float>(n), 1.0f));
    }
    // This report completes phase 2 even when the list of passes is empty.
    ctx.report(2, 1.0f);
    return doc;
}

VectorDocument Pipeline::run(const ColorImage& image) const {
    return run_with_progress(image, Ctx());
}

VectorDocument Pipeline::run_with_progress(const ColorImage& image, const Ctx& ctx) const {
    return apply_stages(*this, frontend->segment_with(image, ctx), ctx);
}

Segmentation Pipeline::segment(const ColorImage& image) const {
    return segment_with_progress(image, Ctx());
}

Segmentation Pipeline::segment_with_progress(const ColorImage& image, const Ctx& ctx) const {
    return frontend->segment_with(image, ctx);
}

VectorDocument Pipeline::finish(const Segmentation& seg) const {
    return finish_with_progress(seg, Ctx());
}

VectorDocument Pipeline::finish_with_progress(const Segmentation& seg, const Ctx& ctx) const {
    return apply_stages(*this, seg, ctx);
}

// Runs without progress reporting, and the writer's settings come from the pipeline's fields.
std::string Pipeline::to_svg(const ColorImage& image) const {
    const SvgWriter writer{path_precision, relative_commands, shorthands};
    return writer.write(run(image));
}

}  // namespace qv::tracer
