#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

#include "clustering/color.h"
#include "clustering/color_clusters/cluster.h"
#include "clustering/color_clusters/container.h"
#include "clustering/image/format.h"

namespace qv::clustering::color_clusters {

struct BuilderConfig;
class BuilderImpl;

// |dr| + |dg| + |db|; alpha is ignored.
int32_t color_diff(const Color& a, const Color& b);
// min_area < area < max_area and, when min_area is non-zero, area > perimeter.
bool patch_good(const ClustersView& view, const Cluster& cluster, size_t min_area, size_t max_area);

// Configuration of the hierarchical clustering and the way to run it.
struct Runner {
    std::optional<ColorImage> image;
    size_t min_layer_area = 0;
    size_t max_layer_area = SIZE_MAX;
    size_t max_hole_neighbours = 1;
    // 0: no merging; all ones: full hierarchy with the keep rule; otherwise regions
    // larger than it are output unmerged and the rest merge without the keep rule.
    uint32_t hierarchy_limit = UINT32_MAX;
    uint32_t pixels_per_tick = 25600;
    int32_t is_same_color_a = 0;  // bit shift of the same-colour rule, below 8
    uint32_t same_color_tolerance = 1;
    int32_t layer_diff_threshold = 0;
    Color key_color{};  // all zero: none
    bool connect_diagonal = false;
    bool skip_key_pixels = true;

    void init(ColorImage image);
    BuilderConfig builder() const;
    // Both take the image out of the runner.
    std::unique_ptr<BuilderImpl> start();
    Clusters run();
};

}  // namespace qv::clustering::color_clusters
