#pragma once
// What the code writers share inside the exporter: reading documents, the element sets the
// walkers stop at, identifiers, hidden elements, number text and the two markup printers.

#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "engine/export/code_export_records.h"
#include "base/svg/xml_document.h"

namespace qv::SVGCodeExporter::internal {

using NameSet = std::set<std::string, std::less<>>;

// Containers whose subtrees the walkers leave alone: "defs", "clipPath", "mask", "pattern",
// "linearGradient", "radialGradient".
const NameSet& skippedContainerNames();
// The basic shapes whose geometry the walkers measure and rewrite.
const NameSet& shapeElementNames();

// The SVG text as a document with a root element: SVGRepairError::xmlParseFailed with the
// parser's description, SVGRepairError::missingRoot without a root.
XMLDocument parseSVGDocument(const std::string& svgText);

// Outlines live text first when the text mentions "<text" in any case; the outliner's errors
// pass through.
std::string outlineLiveTextIfAny(const std::string& svgText);
// The view box moved to 0 0 by the vectorizer library, else its plain normalisation, else the
// text unchanged: both are refinements a writer can do without.
std::string normalizedViewBoxOrUnchanged(const std::string& svgText);

// The name's lower-case letter and digit runs joined by "-", a break also where a lower-case
// letter or digit meets a capital ("HomeIcon" -> "home-icon"); `fallback` when empty.
std::string sanitizeSlug(const std::string& name, const std::string& fallback);

// A retype backup group, display none, or visibility hidden or collapse (the style
// declaration before the attribute); the subtree goes with it.
bool isElementHidden(const XMLElement& element);

// Fixed decimals with trailing zeros and point dropped; "0" for non-finite values, for
// magnitudes below a millionth and for "-0".
std::string formatScalar(double value, int decimals);

// The web options applied in order: icon refit, 1em sizing, currentColor paints. The document
// form spares the component writers a serialise and parse of the same tree.
XMLDocument webOptionsApplied(const std::string& svgText, const SVGCodeExportOptions& options);
std::string applyWebExporterOptions(const std::string& svgText, const SVGCodeExportOptions& options);

// A printed element tree with what the printer left out on the way: elements neither framework
// renders natively (editor metadata, unknown or mistyped tags), by local name, and for the
// template printer asked to gather them, the style sheets of <style> elements, which a Vue
// template may not hold.
struct PrintedMarkup {
    std::string markup;
    std::set<std::string> leftOutElements;
    std::string styleSheet;
};
enum class StyleElements { printed, gathered };

// The element as JSX (React) or as template markup (Vue, the sprite's symbols), `indent` spaces
// deep. Elements holding text print their text and child elements in document order on one line,
// spaces as they stand and line breaks and tabs as spaces, so that the text renders as the SVG's
// does; other elements print one child element a line. Hidden descendants and anything that would run are left out. The root
// takes "{...props}" (and "ref={ref}" first when asked) or v-bind="$attrs". Props React's SVG
// types do not declare, or values they do not accept, are spread from an object typed as empty.
PrintedMarkup renderJSXElement(const XMLElement& element, int indent, bool isRoot, bool includeRef);
// A text element, or one holding text that is not blank: its blank text between words is a
// space the drawing shows, so writers keep its text nodes and their order.
bool holdsText(const XMLElement& element);
// An element of the SVG namespace (or of none) that both frameworks render natively.
bool isComponentElement(const XMLElement& element);
PrintedMarkup renderHTMLElement(const XMLElement& element, int indent, bool isRoot, StyleElements styles);

// Elements whose content runs or embeds another document (script, foreignObject, iframe), and
// those Vue resolves dynamically or renders its own way (component, slot, template, keep-alive,
// teleport, transition..., suspense), in any case. Every writer leaves them out with their
// subtrees.
bool isDroppedElement(const XMLElement& element);
// Attributes that would run in a component: event handlers ("on..."), framework directives
// and bindings ("v-", ":", "@", "#", "is"), and any value that is a javascript: URL once blanks
// and control characters are ignored (an animation can set one as a link), in any case.
bool isLiveAttribute(const XMLAttribute& attribute);
// Element text with "&", "<", ">" escaped, and "{" and "}" written as character references
// so that neither JSX nor a template interpolation evaluates them.
std::string escapeComponentText(std::string_view text);

// Style sheet text that no markup around it can end early: "<" written as the CSS escape "\\3c ".
std::string escapeStyleSheet(std::string_view css);

// The text as a JavaScript string literal (JSON's spelling; bytes that are not UTF-8 replaced).
std::string jsStringLiteral(std::string_view text);

// The JSX name of an SVG attribute; none for names that have no JSX form (foreign prefixes).
std::optional<std::string> jsxAttrName(const XMLAttribute& attribute);
// A style attribute as the JSX object React takes, "{ fill: "red", "--brand": "#fff" }":
// names camel-cased (vendor prefixes as React spells them), custom properties quoted as they
// stand, the last of repeated declarations kept, asserted to be React's style record: SVG
// styles hold properties and keyword spellings the record does not list. None for a style
// without declarations.
std::optional<std::string> jsxStyleObject(std::string_view style);

}  // namespace qv::SVGCodeExporter::internal
