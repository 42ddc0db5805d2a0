#pragma once
// The normalised document tree to a shape list.

#include <set>
#include <string>
#include <string_view>

#include "vec/fabrication/shape_model.h"
#include "vec/svgdoc/document.h"
#include "vec/svgdoc/parse_options.h"

namespace qv::fabrication {

// The tree gives every element with an id a group of that id, whether it is a container or
// a shape, and keeps no trace of which paths came from text. A read document therefore
// carries the ids of its shape elements from the markup, and documents whose text is not
// wanted are read with their text elements taken out first.
struct ReadDocument {
    svgdoc::Document tree;
    std::set<std::string> shape_ids;
};

// Throws svgdoc::ParseError like the parser.
ReadDocument read_svg_document(std::string_view svg_text, bool include_text,
                               const svgdoc::ParseOptions& options = {});

// Appends the group's visible shapes in document order; `to_document` maps the group's
// parent coordinates to document units. Groups named in `shape_ids` stand for a shape
// element: their id becomes the element id of their paths instead of a layer id.
void svg_collect_shapes(const svgdoc::Group& group, const std::string& inherited_id, ShapeList& out,
                        double parent_opacity, const svgdoc::Transform& to_document,
                        const std::set<std::string>& shape_ids, const std::string& element_id = {});

ShapeList svg_collect_tree_shapes(const ReadDocument& document);

}  // namespace qv::fabrication
