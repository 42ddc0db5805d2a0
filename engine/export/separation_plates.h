#pragma once
// Colour plates cut from one parsed document without copying it per colour.
//
// The document is read once for its paint and serialised once; its markup is then split
// into pieces that are the same on every plate (text, comments, untouched subtrees) and
// pieces that depend on the plate (shapes, and groups that may end up empty). A plate is
// those pieces put together for its colour: the same bytes a filtered copy of the
// document would serialise to, at the cost of the plate's own length.
//
// A plate keeps every element but the shapes painted in other colours, the groups left
// without a child element, and elements whose display attribute is "none". Everything in
// defs, clip paths, masks, patterns and gradients stays untouched. Paint is read from
// style and from attributes, inherited through groups, as one solid colour in any form.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/svg/xml_document.h"

namespace qv::separations {

struct Plate {
    std::string markup;         // the root element alone, no XML declaration
    std::int64_t shapeCount = 0;
};

class PlateLayout {
  public:
    // Reads the root's subtree. The document changes as every plate needs it: groups lose
    // the fill and stroke they hand down (their shapes carry it), shapes lose fill and
    // stroke declared in style (plates write them as attributes). The document must
    // outlive the layout and not change otherwise.
    explicit PlateLayout(const XMLElement& root);
    ~PlateLayout();
    PlateLayout(const PlateLayout&) = delete;
    PlateLayout& operator=(const PlateLayout&) = delete;

    // Paint colours as "#rrggbb", in the order they first appear, fill before stroke.
    const std::vector<std::string>& colors() const;

    // Shapes that paint with something other than one solid colour (a gradient, a pattern,
    // an unreadable colour) and so are on no plate.
    std::int64_t unplacedShapeCount() const;

    // The plate of colors()[index]; `marks` is appended as the root's last child.
    Plate plate(std::size_t index, std::string_view marks);

  private:
    struct Layout;
    std::unique_ptr<Layout> layout_;
};

}  // namespace qv::separations
