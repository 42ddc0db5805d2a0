#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "clustering/color_clusters/cluster.h"
#include "clustering/color_clusters/cluster_table.h"
#include "clustering/image/format.h"

namespace qv::clustering::color_clusters {

// Borrowed form of the clustering state: read-only slices plus the image size.
struct ClustersView {
    std::span<const uint8_t> pixels;
    const ClusterTable* clusters = nullptr;  // none: a view of the grid alone
    std::span<const ClusterIndex> labels;
    std::span<const ClusterIndex> output;
    uint32_t width = 0;
    uint32_t height = 0;

    // The layers of `output` painted from the last to the first onto transparent black.
    ColorImage to_color_image() const;
    // The input colour at (x, y); nothing outside the image.
    std::optional<Color> get_pixel(int32_t x, int32_t y) const;
};

// The result of the clustering. `output` lists the kept layers in the order they were
// decided; drawing them from the last to the first reproduces the image.
struct Clusters {
    std::vector<uint8_t> pixels;
    ClusterTable clusters;
    std::vector<ClusterIndex> labels;
    std::vector<ClusterIndex> output;
    uint32_t width = 0;
    uint32_t height = 0;

    ClustersView view() const { return {pixels, &clusters, labels, output, width, height}; }
    // The input image back; the clusters are dropped.
    ColorImage take_image() &&;
};

}  // namespace qv::clustering::color_clusters
