#pragma once
// The user-space box an SVG root draws into, for writers that must place or size
// something in the document's own coordinates.

#include "base/svg/color_utils.h"
#include "base/svg/xml_document.h"

namespace qv::SVGCodeExporter {

// The viewBox when it has at least four numbers with a positive width and height; else
// (0, 0, width, height) from the width and height attributes when both are positive
// lengths; else the toolkit's reading of the viewBox, (0, 0, 1024, 1024) when unusable.
ViewBox effectiveViewBox(const XMLElement& element);

}  // namespace qv::SVGCodeExporter
