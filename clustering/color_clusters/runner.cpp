/*
 * Connects the runner's settings to the builder: builder() copies them into a BuilderConfig,
 * start() moves the image into a new BuilderImpl, and run() drives that to completion in one call.
 * init must come before start, and start takes the image, so a second start needs another init.
 */
#include "clustering/color_clusters/runner.h"

#include <cstdlib>
#include <utility>

#include "clustering/color_clusters/builder.h"
#include "clustering/failure.h"

namespace qv::clustering::color_clusters {

int32_t color_diff(const Color& a, const Color& b) {
    // Sum of absolute channel differences, alpha ignored: (10,20,30) against (13,18,30) gives
    // 3+2+0 = 5; the range is 0..765.
    return std::abs(int32_t(a.r) - b.r) + std::abs(int32_t(a.g) - b.g) + std::abs(int32_t(a.b) - b.b);
}

bool patch_good(const ClustersView& view, const Cluster& cluster, size_t min_area, size_t max_area) {
    const size_t area = cluster.area();
    if (!(min_area < area && area < max_area))
        return false;
    // With min_area 0 any area inside the bounds passes without computing the costly perimeter;
    // otherwise the area must exceed the outline count, as in BuilderConfig::keep.
    return min_area == 0 || area > cluster.perimeter(view);
}

void Runner::init(ColorImage new_image) {
    image = std::move(new_image);
}

BuilderConfig Runner::builder() const {
    // The value is a shift of 8-bit channels, so 8 and above are refused.
    if (!(is_same_color_a < 8))
        fail("assertion failed: is_same_color_a < 8");
    BuilderConfig config;
    config.is_same_color_a = is_same_color_a;
    config.same_color_tolerance = same_color_tolerance;
    config.min_layer_area = min_layer_area;
    config.max_layer_area = max_layer_area;
    config.layer_diff_threshold = layer_diff_threshold;
    config.max_hole_neighbours = max_hole_neighbours;
    config.hierarchy_limit = hierarchy_limit;
    config.pixels_per_tick = pixels_per_tick;
    config.key_color = key_color;
    config.connect_diagonal = connect_diagonal;
    config.skip_key_pixels = skip_key_pixels;
    return config;
}

std::unique_ptr<BuilderImpl> Runner::start() {
    BuilderConfig config = builder();
    if (!image)
        fail("Builder::from(image) must be called before run()/start()");
    ColorImage taken = std::move(*image);
    // Emptying the optional makes a later start without init fail.
    image.reset();
    return std::make_unique<BuilderImpl>(config, std::move(taken));
}

Clusters Runner::run() {
    auto builder = start();
    // Blocks until finished; callers that want progress or cancellation call start and tick
    // themselves.
    while (!builder->tick()) {
    }
    return builder->finish();
}

}  // namespace qv::clustering::color_clusters
