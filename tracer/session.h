#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "tracer/config.h"
#include "tracer/frontend/watershed.h"

namespace qv::tracer {

// Traces one image again and again with changing configurations, keeping the
// segmentation while the values it depends on stay the same, and the watershed
// hierarchy of the image (which depends on no setting) until invalidated.
class Session {
  public:
    explicit Session(ColorImage image) : image_(std::move(image)) {}

    VectorDocument render(const Config& config);
    std::string render_svg(const Config& config);
    VectorDocument render_with_progress(const Config& config, const Ctx& ctx);
    // Drops both caches; the next render rebuilds what it needs.
    void invalidate();

    const ColorImage& image() const { return image_; }
    bool has_hierarchy() const { return hierarchy_.has_value(); }

  private:
    // The configuration values a segmentation depends on.
    struct Key {
        size_t filter_speckle;
        double adaptive_percent;
        int32_t color_precision, layer_difference, adaptive_window, watershed_threshold;
        uint8_t binary_threshold;
        Clustering clustering;
        bool adaptive;
        static Key of(const Config& c);
        friend bool operator==(const Key&, const Key&) = default;
    };

    const Segmentation& segmentation_for(const Config& config, const Pipeline& pipeline, const Ctx& ctx);

    ColorImage image_;
    std::optional<WatershedHierarchy> hierarchy_;
    std::optional<Key> key_;
    std::optional<Segmentation> segmentation_;
};

}  // namespace qv::tracer
