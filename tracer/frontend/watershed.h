#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "tracer/pipeline.h"

namespace qv::tracer {

// The merges of the image's pixels along its minimum spanning tree (weights: largest
// channel difference of 4-neighbours), each with a persistence from the volumes of the
// two regions it joins. Depends on the image alone, so it can be cut again and again.
struct WatershedHierarchy {
    std::vector<std::pair<uint32_t, uint32_t>> merge_edges;
    std::vector<uint64_t> persistence;
    // Merge indices by ascending (persistence, index).
    std::vector<uint32_t> merge_order;
    size_t width = 0;
    size_t height = 0;

    // Throws EmptyImage.
    static WatershedHierarchy build(const ColorImage& image);

    // Keeps at most 2^(threshold / 25.5) regions, refines their boundaries, merges small
    // fragments and regions below `speckle_area`, and emits the layers in drawing order:
    // the whole image, larger groups of regions, then every region.
    Segmentation cut(const ColorImage& image, uint32_t threshold, uint64_t speckle_area) const;
};

// The region a boundary pixel should join: a neighbouring region whose mean is strictly
// nearer than its own, when the pixel's colour is a blend (within 16 in L1) of its own
// region and that one, or of that one and another neighbour. Missing neighbours at the
// image border count as the pixel itself.
std::optional<uint32_t> choose_boundary_label(size_t pixel, const std::vector<uint32_t>& labels,
                                              const std::vector<std::array<int32_t, 3>>& means,
                                              const ColorImage& image, size_t width, size_t height);

class WatershedFrontend final : public Frontend {
  public:
    WatershedFrontend(uint64_t speckle_area, uint32_t threshold)
        : speckle_area_(speckle_area), threshold_(threshold) {}

    Segmentation segment(const ColorImage& image) const override;
    // Checks cancellation and reports only once the whole segmentation is done.
    Segmentation segment_with(const ColorImage& image, const Ctx& ctx) const override;

    uint64_t speckle_area() const { return speckle_area_; }
    uint32_t threshold() const { return threshold_; }

  private:
    uint64_t speckle_area_;
    uint32_t threshold_;
};

}  // namespace qv::tracer
