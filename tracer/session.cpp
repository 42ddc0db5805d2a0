/*
 * Caches the segmentation of one image across renders. segmentation_for compares the
 * segmentation-relevant settings of each config with those of the last successful segmentation and
 * reuses it on a match, so only the pipeline's finishing stages rerun. Watershed clustering builds
 * its hierarchy once per image and cuts it for each threshold. Other clustering segments through
 * the pipeline with progress. invalidate clears all three caches.
 */
#include "tracer/session.h"

#include "tracer/svg.h"

namespace qv::tracer {

Session::Key Session::Key::of(const Config& c) {
    return Key{c.filter_speckle,   c.adaptive_percent, c.color_precision,
               c.layer_difference, c.adaptive_window,  c.watershed_threshold,
               c.binary_threshold, c.clustering,       c.adaptive};
}

const Segmentation& Session::segmentation_for(const Config& config, const Pipeline& pipeline,
                                              const Ctx& ctx) {
    const Key key = Key::of(config);
    // Resegment when nothing is cached yet or when any setting in the key differs from the cached
    // one.
    if (!segmentation_ || key_ != key) {
        // A failed segmentation throws here and leaves the previous cache in place.
        Segmentation fresh;
        if (config.clustering == Clustering::Watershed) {
            ctx.check();
            if (!hierarchy_)
                hierarchy_ = WatershedHierarchy::build(image_);
            // The speckle setting is squared in 64 bits, so 4 becomes 16 and a large setting
            // cannot overflow.
            const uint64_t speckle = uint64_t(config.filter_speckle) * uint64_t(config.filter_speckle);
            fresh = hierarchy_->cut(image_, static_cast<uint32_t>(config.watershed_threshold), speckle);
            ctx.check();
            ctx.report(0, 1.0f);
        } else {
            fresh = pipeline.segment_with_progress(image_, ctx);
        }
        // Both are assigned only after segmentation succeeded, so key_ always describes the cached
        // segmentation.
        segmentation_ = std::move(fresh);
        key_ = key;
    }
    return *segmentation_;
}

VectorDocument Session::render(const Config& config) {
    return render_with_progress(config, Ctx());
}

VectorDocument Session::render_with_progress(const Config& config, const Ctx& ctx) {
    const Pipeline pipeline = Config::build(config);
    return pipeline.finish_with_progress(segmentation_for(config, pipeline, ctx), ctx);
}

std::string Session::render_svg(const Config& config) {
    const Pipeline pipeline = Config::build(config);
    const SvgWriter writer{pipeline.path_precision, pipeline.relative_commands, pipeline.shorthands};
    return writer.write(pipeline.finish(segmentation_for(config, pipeline, Ctx())));
}

void Session::invalidate() {
    hierarchy_.reset();
    key_.reset();
    segmentation_.reset();
}

}  // namespace qv::tracer
