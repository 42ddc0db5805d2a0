#pragma once
// SVG markup to geometry helpers shared by inspection, edits, text retyping and the
// exporters. Nothing here throws: bad input gives an absent or default result.

#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include <vector>

#include "base/svg/svg_path.h"
#include "base/svg/xml_document.h"

namespace qv::SVGPathGeometry {

// The elements cgPath turns into paths.
const std::set<std::string, std::less<>>& shapeElementNames();
// Containers whose subtrees are never drawn directly.
const std::set<std::string, std::less<>>& nonRenderedElementNames();

// Path data to a path (untransformed); none when nothing was drawn. This is the one path
// data reader: the renderer, inspection and edits all see the same geometry. As SVG asks,
// data must start with a move, and the first fault (an unknown command, a missing or
// malformed number) ends the path, keeping what came before. Arcs become cubic curves of
// at most a quarter turn.
std::optional<SVGPath> parseSVGPathData(std::string_view pathData);
// "M x y", "L x y", "Q ...", "C ...", "Z" items joined by blanks, numbers by formatNumber.
std::string svgPathData(const SVGPath& path);
// Two decimals at most, trailing zeros dropped, "0" for non-finite values and -0.
std::string formatNumber(double value);
// A transform list ("translate(10) rotate(45 5 5) matrix(...)"), the one reader of them.
// Function names are case-sensitive and each takes only its own argument counts; any
// fault makes the whole list unusable (none), which callers treat as the identity, as
// browsers do.
std::optional<AffineTransform> parseTransformList(std::string_view text);
// parseTransformList, the identity when absent or unusable.
AffineTransform parseTransform(std::optional<std::string_view> text);
// Numbers separated by blanks or commas; pieces that are not numbers are skipped.
std::vector<double> parseNumberList(std::optional<std::string_view> text);
// A length in px, pt, mm or in (or unitless) as pixels; the default otherwise.
double parseCSSLength(std::optional<std::string_view> text, double defaultValue);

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

// The element's geometry (path, rect, circle, ellipse, line, polygon, polyline) with
// its own transform applied before `transform` (that of its ancestors); none for
// other elements or empty shapes.
std::optional<SVGPath> cgPath(const XMLElement& element, const AffineTransform& transform);
// Bounds of cgPath: exact curve bounds, or control-point bounds when those are flat.
std::optional<PathRect> boundingBox(const XMLElement& element, const AffineTransform& transform);

} // namespace qv::SVGPathGeometry
