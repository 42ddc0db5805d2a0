#pragma once
// Canonical rewrites of SVG text: parsed and written back, or moved into a view box at 0 0.

#include <string>
#include <string_view>

namespace qv::vec {

// Throws FfiFailure ("SVG parse failed: ...").
std::string normalize_svg_tree(std::string_view svg);

// Throws FfiFailure ("SVG XML parse failed: ...", "SVG parse failed: ...").
std::string normalize_viewbox_svg(std::string_view svg, bool preserve_text);

}  // namespace qv::vec
