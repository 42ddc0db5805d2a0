#pragma once
// Writes the normalised document tree back out as SVG: basic shapes as paths, styles as
// presentation attributes, paint servers, clips and masks as definitions.

#include <string>

#include "vec/svgdoc/document.h"

namespace qv::vec {

struct TreeWriterOptions {
    int coordinate_precision = 8;  // decimals of path data and lengths
    int transform_precision = 8;   // decimals of transform matrices
    int indent = 4;                // spaces per level
};

// The root element carries the document size and a view box of 0 0 width height.
std::string write_svg_tree(const svgdoc::Document& document, const TreeWriterOptions& options = {});

}  // namespace qv::vec
