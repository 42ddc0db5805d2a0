#pragma once

#include <cstdint>
#include <optional>

#include "clustering/color_clusters/container.h"
#include "clustering/color_clusters/runner.h"
#include "tracer/pipeline.h"

namespace qv::tracer {

// Segments by hierarchical colour clustering. Layers come out in drawing order: the
// region decided last (usually the background) first.
class ColorClusterFrontend final : public Frontend {
  public:
    ColorClusterFrontend(uint64_t min_area, int32_t same_color_shift, int32_t layer_difference)
        : min_area_(min_area), same_color_shift_(same_color_shift), layer_difference_(layer_difference) {}

    Segmentation segment(const ColorImage& image) const override;
    Segmentation segment_with(const ColorImage& image, const Ctx& ctx) const override;

    // Copies the image, marking fully transparent pixels with a key colour when it has any,
    // and fills the clustering configuration. Throws EmptyImage or NoKeyColor.
    clustering::color_clusters::Runner prepare_cluster_input(const ColorImage& image) const;

    uint64_t min_area() const { return min_area_; }
    int32_t same_color_shift() const { return same_color_shift_; }
    int32_t layer_difference() const { return layer_difference_; }

  private:
    uint64_t min_area_;
    int32_t same_color_shift_;
    int32_t layer_difference_;
};

// The first key candidate whose r, g, b no pixel of the image has (alpha 255), if any.
std::optional<Color> find_key_color(const ColorImage& image);

Segmentation layers_from_clusters(const clustering::color_clusters::Clusters& result, uint32_t width,
                                  uint32_t height);

}  // namespace qv::tracer
