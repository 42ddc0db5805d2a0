#pragma once
// What the web frameworks take from an SVG without help: the element names that React declares
// and Vue renders as native SVG, and the attribute values React's typed SVG props accept as
// written. Anything outside these is left out or passed through a typed escape by the printers.

#include <optional>
#include <string>
#include <string_view>

namespace qv::SVGCodeExporter::internal {

// An SVG element both frameworks create natively (case-sensitive local names, "a", "style" and
// "title" among them). Any other tag would be a component reference, a member expression or an
// unknown element to them.
bool isComponentElementName(std::string_view localName);

// The value to write as `jsxName="value"` on the element so that strict TypeScript accepts it:
// the value itself for props typed as text, the keyword as the types spell it for props typed as
// keywords (CSS keywords match in any case). None when React's SVG props do not declare the prop
// for that element or the value is no keyword of it: the printer passes it through untyped.
std::optional<std::string> typedJSXValue(std::string_view element, std::string_view jsxName,
                                         std::string_view value);

// Props React treats as its own rather than as attributes ("children", "key", "ref",
// "dangerouslySetInnerHTML", ...), compared without regard to case.
bool isReactReservedProp(std::string_view name);
// Attributes Vue's template compiler gives a meaning of its own ("is", "key", "ref", "slot",
// "slot-scope"), compared without regard to case.
bool isVueReservedAttribute(std::string_view name);

}  // namespace qv::SVGCodeExporter::internal
