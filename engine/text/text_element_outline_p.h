#pragma once
// Drawing one text element as glyph paths. Private to the outliner.

#include <cstddef>
#include <vector>

#include "base/svg/xml_document.h"
#include "engine/text/text_style.h"

namespace qv::TextOutliner {

// Fills `group` (new and empty) with the text element's presentation attributes and one <path> per
// glyph with an outline; `baseStyle` is the element's cascaded style, `segments` its non-empty
// segments. Returns the number of paths written.
std::size_t outlineTextElement(const XMLElement& text, const InheritedTextStyle& baseStyle,
                               const std::vector<InlineSegment>& segments, bool hasAncestorFill, XMLElement& group);

}  // namespace qv::TextOutliner
