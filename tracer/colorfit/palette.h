#pragma once

#include <vector>

#include "tracer/ir/region.h"

namespace qv::tracer {

// Adjusts layer colours between segmentation and fitting.
class ColorFitter {
  public:
    virtual ~ColorFitter() = default;
    virtual void fit(Segmentation& seg) const = 0;
};

// Snaps every layer to the nearest palette colour in OKLab (all four bytes, so the
// palette's alpha replaces the layer's); the first of equally near colours wins.
class FixedPalette final : public ColorFitter {
  public:
    explicit FixedPalette(std::vector<Color> palette) : palette_(std::move(palette)) {}
    void fit(Segmentation& seg) const override;
    const std::vector<Color>& palette() const { return palette_; }

  private:
    std::vector<Color> palette_;
};

class KeepColors final : public ColorFitter {
  public:
    void fit(Segmentation&) const override {}
};

}  // namespace qv::tracer
