#pragma once

#include <cstdint>
#include <variant>

#include "tracer/pipeline.h"

namespace qv::tracer {

// Splits the image into dark and light pixels and emits every large enough connected
// dark region as an opaque black layer.
class BinaryFrontend final : public Frontend {
  public:
    // Dark when the grey value is below the threshold.
    struct Fixed {
        uint8_t threshold = 128;
    };
    // Dark when at most `percent` per cent below the mean of a square window around the
    // pixel (window 0: an eighth of the shorter side).
    struct Adaptive {
        int32_t window = 0;
        double percent = 15.0;
    };
    using ThresholdMode = std::variant<Fixed, Adaptive>;

    BinaryFrontend(ThresholdMode mode, uint64_t min_area, bool clusters_flag)
        : mode_(mode), min_area_(min_area), clusters_flag_(clusters_flag) {}

    Segmentation segment(const ColorImage& image) const override;
    // Reports and checks cancellation only once the whole segmentation is done.
    Segmentation segment_with(const ColorImage& image, const Ctx& ctx) const override;

    // The dark pixels of the image.
    BinaryImage threshold(const ColorImage& image) const;

    const ThresholdMode& mode() const { return mode_; }
    uint64_t min_area() const { return min_area_; }

  private:
    ThresholdMode mode_;
    uint64_t min_area_;
    bool clusters_flag_;
};

}  // namespace qv::tracer
