#pragma once

#include <cstdint>
#include <vector>

#include "tracer/colorfit/palette.h"

namespace qv::tracer {

// Reduces a segmentation to at most `max_colors` fills: the colours of large flat areas
// first, then, while room is left, the colours of thin strokes.
class AutoQuantize final : public ColorFitter {
  public:
    explicit AutoQuantize(uint64_t max_colors) : max_colors_(max_colors) {}

    // Recolours every layer with its nearest palette colour in OKLab.
    void fit(Segmentation& seg) const override;

    // At most `max_colors` colours with alpha 255, in the order they were chosen.
    static std::vector<Color> palette(uint64_t max_colors, const Segmentation& seg);

    uint64_t max_colors() const { return max_colors_; }

  private:
    uint64_t max_colors_;
};

}  // namespace qv::tracer
