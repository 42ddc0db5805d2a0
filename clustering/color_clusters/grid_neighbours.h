#pragma once

#include <algorithm>
#include <cstdint>
#include <span>
#include <vector>

#include "clustering/color_clusters/cluster.h"

namespace qv::clustering::color_clusters {

// The labels 4-connected to the pixels that `for_each_pixel(visit)` visits (indices
// y * width + x), other than `own` and 0, ascending and each once, into `found` (emptied
// first). Read straight from the label grid: what a region touches now.
template <typename ForEachPixel>
void grid_neighbours(std::span<const ClusterIndex> labels, uint32_t width, uint32_t height, ClusterIndex own,
                     ForEachPixel&& for_each_pixel, std::vector<ClusterIndex>& found) {
    found.clear();
    // Runs of one neighbour along an edge are common; skipping repeats keeps the sort short.
    const auto look = [&](uint32_t at) {
        const ClusterIndex label = labels[at];
        if (label != 0 && label != own && (found.empty() || found.back() != label))
            found.push_back(label);
    };
    for_each_pixel([&](uint32_t i) {
        const uint32_t x = i % width, y = i / width;
        if (i >= width)
            look(i - width);
        if (y + 1 < height)
            look(i + width);
        if (x > 0)
            look(i - 1);
        if (x + 1 < width)
            look(i + 1);
    });
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
}

}  // namespace qv::clustering::color_clusters
