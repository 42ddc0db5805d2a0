#pragma once

#include <vector>

#include "tracer/ir/vector.h"

namespace qv::tracer {

// Post-processes every fitted outline: `open` for boundary segments between two nodes,
// `ring` for closed outlines.
class CurvePass {
  public:
    virtual ~CurvePass() = default;
    virtual FittedGeom open(FittedGeom geom) const = 0;
    virtual FittedGeom ring(FittedGeom geom) const = 0;
};

// Joins runs of curves between corners into fewer curves by a least-squares refit.
// Polylines pass unchanged.
class SimplifyCurves final : public CurvePass {
  public:
    SimplifyCurves(double tolerance, double corner_threshold)
        : tolerance_(tolerance), corner_threshold_(corner_threshold) {}
    FittedGeom open(FittedGeom geom) const override;
    FittedGeom ring(FittedGeom geom) const override;

    double tolerance() const { return tolerance_; }
    double corner_threshold() const { return corner_threshold_; }

  private:
    double tolerance_;
    double corner_threshold_;
};

// A run of curves between corners is replaced by its refit only when that needs fewer
// curves. Closed outlines first start at their sharpest joint.
std::vector<CubicBezier> simplify_curve_run(std::vector<CubicBezier> curves, bool closed, double tolerance,
                                            double corner);

// Angle in radians between a's end tangent and b's start tangent; pi when either has none.
double curve_junction_angle(const CubicBezier& a, const CubicBezier& b);

}  // namespace qv::tracer
