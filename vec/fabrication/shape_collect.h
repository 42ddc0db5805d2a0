#pragma once
// The normalised document tree to a shape list.

#include <string>
#include <string_view>

#include "vec/fabrication/shape_model.h"
#include "vec/svgdoc/document.h"
#include "vec/svgdoc/parse_options.h"

namespace qv::fabrication {

// Appends the group's visible shapes in document order; `to_document` maps the group's
// parent coordinates to document units.
void svg_collect_shapes(const svgdoc::Group& group, const std::string& inherited_id, ShapeList& out,
                        double parent_opacity, const svgdoc::Transform& to_document = {});

ShapeList svg_collect_tree_shapes(const svgdoc::Document& document);

// The tree keeps no trace of which paths came from text, so documents whose text is not
// wanted as outlines are parsed with their text elements taken out of the markup first.
// Throws svgdoc::ParseError like the parser.
svgdoc::Document parse_document_without_text(std::string_view svg_text,
                                             const svgdoc::ParseOptions& options = {});

}  // namespace qv::fabrication
