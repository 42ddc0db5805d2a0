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

// The fitting stage. Stacked: each layer fitted on its own by a CurveFitter, so a layer's
// shape also covers the layers kept inside it, which are drawn on top.
class Compositing {
  public:
    static Compositing stacked(std::unique_ptr<CurveFitter> fitter);

    // Checks cancellation before each layer and reports phase 1 after it.
    std::vector<Shape> compose_with(const Segmentation& seg, const CurvePasses& passes, const Ctx& ctx) const;
    std::vector<Shape> compose(const Segmentation& seg, const CurvePasses& passes) const;

    const CurveFitter* curve_fitter() const { return fitter_.get(); }

  private:
    explicit Compositing(std::unique_ptr<CurveFitter> fitter) : fitter_(std::move(fitter)) {}
    std::unique_ptr<CurveFitter> fitter_;
};

}  // namespace qv::tracer
