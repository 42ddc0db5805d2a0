#pragma once

#include <cstdint>
#include <vector>

#include "tracer/mosaic/graph.h"

namespace qv::tracer {

// One face of the boundary graph in walking order; its region lies on the left.
struct Contour {
    std::vector<SegRef> refs;
};

// All faces (outlines and holes) of one connected piece of one region.
struct MosaicRegion {
    std::vector<Contour> contours;
    uint32_t label = 0;
};

// Numbers the 8-connected pieces of equal label in scan order; -1 for unlabelled pixels.
std::vector<int32_t> component_grid(const LabelMap& map);

// The grid value of the pixel on the left of the oriented segment's first unit step,
// -1 outside the image.
int32_t region_left_of_segment(const BoundaryGraph& graph, uint32_t width, uint32_t height,
                               const std::vector<int32_t>& grid, uint32_t segment, bool forward);

// The faces of every region, grouped per connected piece, in (label, piece) order.
std::vector<MosaicRegion> trace_faces(const LabelMap& map, const BoundaryGraph& graph);

}  // namespace qv::tracer
