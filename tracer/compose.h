#pragma once

#include <memory>
#include <vector>

#include "tracer/fitter.h"
#include "tracer/ir/region.h"
#include "tracer/ir/vector.h"
#include "tracer/progress.h"
#include "tracer/simplify.h"

namespace qv::tracer {

using CurvePasses = std::vector<std::unique_ptr<CurvePass>>;

// Fits one layer: every outline through the curve passes' `ring`, then closed; outlines
// without commands are dropped.
std::vector<SubPath> fit_layer(const CurveFitter& fitter, const Layer& layer, const CurvePasses& passes);

// One shape per layer that has something to draw, in layer order.
std::vector<Shape> compose_stacked(const std::vector<Layer>& layers, const CurveFitter& fitter,
                                   const CurvePasses& passes);

class SegmentFitter;

// The fitting stage. Stacked: each layer fitted on its own by a CurveFitter, so a layer's
// shape also covers the layers kept inside it, which are drawn on top. Mosaic: all layers
// together as regions sharing their fitted boundaries (the Cutout layout).
class Compositing {
  public:
    static Compositing stacked(std::unique_ptr<CurveFitter> fitter);
    static Compositing mosaic(int32_t merge_threshold, std::unique_ptr<SegmentFitter> fitter);
    Compositing(Compositing&&) noexcept;
    Compositing& operator=(Compositing&&) noexcept;
    ~Compositing();

    // Stacked checks cancellation before each layer and reports phase 1 after it; the
    // mosaic checks before and after the whole composition.
    std::vector<Shape> compose_with(const Segmentation& seg, const CurvePasses& passes, const Ctx& ctx) const;
    std::vector<Shape> compose(const Segmentation& seg, const CurvePasses& passes) const;

    // Null for the other layout.
    const CurveFitter* curve_fitter() const { return fitter_.get(); }
    const SegmentFitter* segment_fitter() const { return segment_fitter_.get(); }
    int32_t merge_threshold() const { return merge_threshold_; }

  private:
    Compositing() = default;
    std::unique_ptr<CurveFitter> fitter_;
    std::unique_ptr<SegmentFitter> segment_fitter_;
    int32_t merge_threshold_ = 0;
};

}  // namespace qv::tracer
