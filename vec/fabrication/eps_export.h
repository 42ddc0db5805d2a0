#pragma once
// SVG to a small Level 2 EPS: one filled and/or stroked path per shape, RGB or CMYK. Paths
// are written in document units (CSS pixels, y up) under a 0.75 scale, so the page is the
// document's physical size in points.

#include <string>
#include <string_view>

#include "vec/fabrication/export_options.h"
#include "vec/fabrication/shape_model.h"

namespace qv::fabrication {

// The EPS file's bytes; throws FabricationError "SVG parse failed: ...".
std::string export_eps(std::string_view svg_text, const EPSExportOptions& options);

// The whole file for shapes on a page of width × height document units.
std::string eps_write_document(const ShapeList& shapes, double width, double height, bool cmyk);

void eps_write_path(std::string& out, const FabPath& path, double height);
void eps_write_stroke(std::string& out, const FabPath& path, const FabStroke& stroke, double height, bool cmyk);
void eps_write_color(std::string& out, RGB color, bool cmyk);

}  // namespace qv::fabrication
