#pragma once

#include <cstdint>
#include <vector>

#include "tracer/compose.h"
#include "tracer/mosaic/fit.h"

namespace qv::tracer {

// Cutout mode: the regions of the segmentation as a mosaic in which neighbours share
// one fitted boundary, so the shapes tile the image without gaps. One shape per
// connected piece of each region, holes included.
std::vector<Shape> compose_mosaic(const Segmentation& seg, const SegmentFitter& fitter,
                                  int32_t merge_threshold, const CurvePasses& passes);

}  // namespace qv::tracer
