#pragma once
// The markup of a live text element copied out of its document to stand alone in another one:
// the rebuilt document declares only the SVG namespace and holds no style sheet, and the text's
// ancestors stay behind, so the copy takes along what it needs of them.

#include <string>
#include <string_view>
#include <vector>

#include "base/svg/xml_document.h"
#include "vec/svgdoc/style.h"

namespace qv::fabrication {

// Where the copied text's looks come from in the source: its element in the style tree, the
// resolver of the source's sheets and the style its parent computes to.
struct TextStyleSource {
    const svgdoc::SourceElement* element = nullptr;
    const svgdoc::StyleResolver* resolver = nullptr;
    svgdoc::ComputedStyle parent;
};

// `markup`, the source bytes of `text`, with the namespace declarations its prefixes need added
// to its start tag, and, when `style` names its element, the computed paint and font values of
// the text and of each element in it appended to their style attributes (a value an element
// only inherits from inside the copy is left to inheritance). Element content stays as written.
std::string standalone_text_markup(std::string_view markup, const XMLElement& text, const TextStyleSource* style);

// The element serialised with the namespace declarations its prefixes need from its ancestors.
std::string standalone_element_markup(const XMLElement& element);

// The ids the element and its descendants point at: "#id" hrefs (plain or xlink) and url(#id)
// in any attribute value, in order of first mention.
std::vector<std::string> referenced_ids(const XMLElement& element);

}  // namespace qv::fabrication
