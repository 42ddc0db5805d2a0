#pragma once

#include <cstddef>
#include <vector>

#include "clustering/point.h"
#include "tracer/ir/vector.h"

namespace qv::tracer {

using clustering::PointI32;

// Cutout mode: fits one shared boundary of the region mosaic, given as lattice points.
// A ring's first and last points are equal.
class SegmentFitter {
  public:
    virtual ~SegmentFitter() = default;
    virtual FittedGeom fit_open(const std::vector<PointI32>& points) const = 0;
    virtual FittedGeom fit_ring(const std::vector<PointI32>& points) const = 0;
};

// The lattice points as they are.
class PixelSegmentFitter final : public SegmentFitter {
  public:
    FittedGeom fit_open(const std::vector<PointI32>& points) const override;
    FittedGeom fit_ring(const std::vector<PointI32>& points) const override;
};

// The lattice points with low-penalty points dropped.
class PolygonSegmentFitter final : public SegmentFitter {
  public:
    FittedGeom fit_open(const std::vector<PointI32>& points) const override;
    FittedGeom fit_ring(const std::vector<PointI32>& points) const override;
};

// Smoothed boundaries fitted with cubic curves. Angles in radians. Open segments keep
// their end points exactly, so neighbouring regions meet.
class SplineSegmentFitter final : public SegmentFitter {
  public:
    SplineSegmentFitter(double corner_threshold, double length_threshold, size_t max_iterations,
                        double splice_threshold)
        : corner_threshold_(corner_threshold),
          length_threshold_(length_threshold),
          max_iterations_(max_iterations),
          splice_threshold_(splice_threshold) {}
    FittedGeom fit_open(const std::vector<PointI32>& points) const override;
    FittedGeom fit_ring(const std::vector<PointI32>& points) const override;

  private:
    double corner_threshold_;
    double length_threshold_;
    size_t max_iterations_;
    double splice_threshold_;
};

FittedGeom fit_polygon_segment(const std::vector<PointI32>& points);

}  // namespace qv::tracer
