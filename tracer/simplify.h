#pragma once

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

}  // namespace qv::tracer
