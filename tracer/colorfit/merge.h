#pragma once

#include "tracer/colorfit/palette.h"

namespace qv::tracer {

// Joins each run of consecutive layers with equal colours (all four bytes) into one layer
// holding the union of their masks and the first layer's colour.
class MergeAdjacent final : public ColorFitter {
  public:
    void fit(Segmentation& seg) const override;
};

}  // namespace qv::tracer
