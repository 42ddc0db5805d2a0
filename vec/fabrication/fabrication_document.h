#pragma once
// How every fabrication operation reads its input: the raw XML facts, then the normalised tree
// and its canvas size, each failure carried as the one message the operation returns.

#include <stdexcept>
#include <string>
#include <string_view>

#include "vec/fabrication/shape_collect.h"
#include "vec/fabrication/xml_facts.h"

namespace qv::fabrication {

// The one message a fabrication operation fails with; what() is that message, and message()
// keeps it whole even when it carries a NUL byte (an id quoted from the caller's request).
class FabricationError : public std::runtime_error {
  public:
    explicit FabricationError(const std::string& message) : std::runtime_error(message), message_(message) {}
    const std::string& message() const noexcept { return message_; }

  private:
    std::string message_;
};

// normalize_parse_xml with its failure as a FabricationError.
ParsedXml read_xml_or_fail(std::string_view svg_text);

// The normalised tree (text elements left out unless `include_text`); a rejected document
// fails with "SVG parse failed: " and the parser's description.
ReadDocument read_tree_or_fail(std::string_view svg_text, bool include_text);

struct CanvasSize {
    double width = 1;
    double height = 1;
};

// The tree's size, each side raised to at least 1 (a NaN side counts as 1).
CanvasSize canvas_size(const svgdoc::Document& tree);

}  // namespace qv::fabrication
