#pragma once
// Parsing shared by inspection, edits and palette transforms: a parse failure or a
// missing root becomes the toolkit's SVGRepairError.

#include <string_view>

#include "base/svg/svg_repair_error.h"
#include "base/svg/xml_document.h"

namespace qv::svgparse {

// The parsed document; its root is never null.
XMLDocument parseWithRoot(std::string_view svg);

} // namespace qv::svgparse
