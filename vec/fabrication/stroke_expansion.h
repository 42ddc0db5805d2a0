#pragma once

#include "vec/fabrication/shape_model.h"

namespace qv::fabrication {

// Every stroke replaced by a filled outline in the stroke's colour, the painted stacking kept.
ShapeList geometry_expand_strokes(ShapeList shapes);

}  // namespace qv::fabrication
