#pragma once

#include <cstddef>
#include <vector>

#include "clustering/path/paths.h"
#include "tracer/ir/region.h"
#include "tracer/ir/vector.h"

namespace qv::tracer {

using clustering::PathSimplifyMode;

// Stacked mode: fits one layer on its own.
class CurveFitter {
  public:
    virtual ~CurveFitter() = default;
    virtual std::vector<FittedGeom> fit_region(const Layer& layer) const = 0;
};

// Raw pixel outlines: axis-parallel lines on the pixel lattice.
class PixelFitter final : public CurveFitter {
  public:
    std::vector<FittedGeom> fit_region(const Layer& layer) const override;
};

// Pixel outlines without staircases.
class PolygonFitter final : public CurveFitter {
  public:
    std::vector<FittedGeom> fit_region(const Layer& layer) const override;
};

// Smoothed outlines fitted with cubic curves. Angles in radians.
class SplineFitter final : public CurveFitter {
  public:
    SplineFitter(double corner_threshold, double length_threshold, size_t max_iterations,
                 double splice_threshold)
        : corner_threshold_(corner_threshold),
          length_threshold_(length_threshold),
          max_iterations_(max_iterations),
          splice_threshold_(splice_threshold) {}
    std::vector<FittedGeom> fit_region(const Layer& layer) const override;

    double corner_threshold() const { return corner_threshold_; }
    double length_threshold() const { return length_threshold_; }
    size_t max_iterations() const { return max_iterations_; }
    double splice_threshold() const { return splice_threshold_; }

  private:
    double corner_threshold_;
    double length_threshold_;
    size_t max_iterations_;
    double splice_threshold_;
};

// Splits the layer's mask into 4-connected parts and fits each part's outline and holes
// (outline first), all parts in order. Only `Spline` mode reads the spline parameters.
std::vector<FittedGeom> fit_layer_outlines(const Layer& layer, PathSimplifyMode mode, double corner,
                                           double length, size_t iterations, double splice);

}  // namespace qv::tracer
