/*
 * Walks the layers once from bottom to top, gathering each run of neighbours with equal colour,
 * and rebuilds the layer list from single layers moved as they are and runs collapsed to one
 * union.
 */
#include "tracer/colorfit/merge.h"

namespace qv::tracer {

void MergeAdjacent::fit(Segmentation& seg) const {
    if (seg.layers.size() <= 1)
        return;
    std::vector<Layer> merged;
    auto& layers = seg.layers;
    for (size_t i = 0; i < layers.size();) {
        size_t end = i + 1;
        while (end < layers.size() && layers[end].color == layers[i].color) ++end;
        if (end - i == 1) {
            merged.push_back(std::move(layers[i]));
        } else {
            std::vector<RegionMask> masks;
            masks.reserve(end - i);
            for (size_t k = i; k < end; ++k) masks.push_back(std::move(layers[k].mask));
            // The masks have already been moved out, so only the colour is read from layers[i]
            // here.
            merged.push_back(Layer{RegionMask::union_all(masks), layers[i].color});
        }
        i = end;
    }
    layers = std::move(merged);
}

}  // namespace qv::tracer
