#pragma once
// SVG to a DXF drawing: every subpath of every shape one polyline or spline, on a layer
// named after the shape's group, in millimetres or inches with the y axis up.

#include <string>
#include <string_view>

#include "vec/fabrication/export_options.h"
#include "vec/fabrication/shape_model.h"

namespace qv::fabrication {

// The DXF file's bytes; throws FabricationError ("SVG parse failed: ...", "DXF save failed: ...").
std::string export_dxf(std::string_view svg_text, const DXFExportOptions& options);

// The AutoCAD Color Index nearest to `color` among the thirteen the writer uses.
int dxf_color_index(RGB color);

// A layer id reduced to the characters layer names may hold, at most 31 bytes, "0" when empty.
std::string dxf_layer_name(std::string_view layer_id);

}  // namespace qv::fabrication
