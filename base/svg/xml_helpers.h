#pragma once
// Element helpers shared by every piece of SVG handling.

#include <string>
#include <string_view>
#include <vector>

#include "base/svg/xml_document.h"

namespace qv {

inline constexpr std::string_view kSVGNamespace = "http://www.w3.org/2000/svg";
inline constexpr std::string_view kXLinkNamespace = "http://www.w3.org/1999/xlink";
inline constexpr std::string_view kXMLNamespace = "http://www.w3.org/XML/1998/namespace";

namespace XMLHelpers {

// The local name, or the part of the qualified name after its last ":".
std::string localName(const XMLElement& element);
// Child elements in document order (text, comments and the like skipped).
std::vector<XMLElement> childElements(const XMLElement& element);
// The element itself followed by all its descendant elements, depth first, pre-order.
std::vector<XMLElement> allDescendants(const XMLElement& element);
// Replaces the value in place when present, otherwise appends the attribute.
void setAttribute(XMLElement& element, std::string_view name, std::string_view value);
// Declares the SVG namespace as the default one unless the root already has it or
// already declares a default namespace.
void ensureSVGNamespace(XMLElement& root);

} // namespace XMLHelpers
} // namespace qv
