#pragma once
// A background plate: the shape, or the leading run of shapes of a background layer, painted
// first under the whole canvas. Cutting it would cut the sheet's outline.

#include <cstddef>

#include "vec/fabrication/shape_model.h"

namespace qv::fabrication {

// The shape's tight box reaches within 4% of every canvas edge and spans 92% of each side, and
// its outer outline (holes counted as filled) encloses at least 90% of the canvas, so a round
// badge drawn first, whose box alone would pass, is artwork and not a plate.
bool shape_covers_canvas(const FabShape& shape, double width, double height);

// How many shapes at the front of the list form the background plate: the leading run of a
// layer named "bg", "canvas-bg" or "background" (any case) when every one of them covers the
// canvas, otherwise the first shape alone when it covers it, otherwise none.
std::size_t background_plate_length(const ShapeList& shapes, double width, double height);

// Removes the background plate from the front of the list, if there is one.
void fabrication_detect_background(ShapeList& shapes, double width, double height);

}  // namespace qv::fabrication
