#pragma once
// The normalised document tree to a shape list.

#include <string>
#include <string_view>

#include "vec/fabrication/shape_model.h"
#include "vec/svgdoc/document.h"
#include "vec/svgdoc/parse_options.h"

namespace qv::fabrication {

// The tree keeps no trace of which paths came from text, so documents whose text is not
// wanted are read with their text elements taken out first.
struct ReadDocument {
    svgdoc::Document tree;
};

// Throws svgdoc::ParseError like the parser.
ReadDocument read_svg_document(std::string_view svg_text, bool include_text,
                               const svgdoc::ParseOptions& options = {});

// Appends the group's visible shapes in document order; `to_document` maps the group's
// parent coordinates to document units. A shape's layer is the nearest enclosing container
// group with an id; a group made for a shape or text element gives its id to the paths
// inside as their element id instead (a text's glyph outlines stay in the text's layer).
void svg_collect_shapes(const svgdoc::Group& group, const std::string& inherited_id, ShapeList& out,
                        double parent_opacity, const svgdoc::Transform& to_document,
                        const std::string& element_id = {});

ShapeList svg_collect_tree_shapes(const ReadDocument& document);

}  // namespace qv::fabrication
