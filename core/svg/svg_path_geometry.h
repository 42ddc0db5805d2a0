#pragma once
// SVG markup to geometry helpers shared by inspection, edits, text retyping and the
// exporters. Nothing here throws: bad input gives an absent or default result.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "core/svg/xml_document.h"

namespace qv::SVGPathGeometry {

// Property name (trimmed, lower-cased) to value (trimmed, case kept).
using StyleMap = std::map<std::string, std::string, std::less<>>;

// Declarations of a style attribute; a later declaration of a name wins.
StyleMap parseStyleAttribute(std::optional<std::string_view> style);
// The style map's value for the name when not empty, else the trimmed attribute of
// that exact name when not empty, else none.
std::optional<std::string> attributeOrStyle(const XMLElement& element, std::string_view name,
                                            const StyleMap& styleMap);
// Removes the named declarations (case-insensitive) and malformed ones from the
// element's style attribute, normalising the rest; drops the attribute when empty.
void stripStyleProperties(const std::set<std::string, std::less<>>& names, XMLElement& element);

} // namespace qv::SVGPathGeometry
