// The element and prop tables of the web component printers, as React's SVG types and Vue's
// native SVG tags list them.
#include "engine/export/component_vocabulary_p.h"

#include <map>
#include <set>
#include <vector>

#include "base/strings/strings.h"

namespace qv::SVGCodeExporter::internal {

namespace {

using Names = std::set<std::string, std::less<>>;

// Built once on first call and shared after; the transparent comparator lets contains() take a
// string_view without building a std::string. Matching is case-sensitive, so "clippath" or
// "LinearGradient" is not found and the printers leave that element out.
const Names& componentElementNames() {
    static const Names names = {
        "a", "animate", "animateMotion", "animateTransform", "circle", "clipPath", "defs", "desc", "ellipse",
        "feBlend", "feColorMatrix", "feComponentTransfer", "feComposite", "feConvolveMatrix",
        "feDiffuseLighting", "feDisplacementMap", "feDistantLight", "feDropShadow", "feFlood", "feFuncA",
        "feFuncB", "feFuncG", "feFuncR", "feGaussianBlur", "feImage", "feMerge", "feMergeNode", "feMorphology",
        "feOffset", "fePointLight", "feSpecularLighting", "feSpotLight", "feTile", "feTurbulence", "filter", "g",
        "image", "line", "linearGradient", "marker", "mask", "metadata", "mpath", "path", "pattern", "polygon",
        "polyline", "radialGradient", "rect", "set", "stop", "style", "svg", "switch", "symbol", "text",
        "textPath", "title", "tspan", "use", "view"};
    return names;
}

// SVG props whose type takes any text.
const Names& textSVGProps() {
    // Names here are JSX prop names (camelCase, with aria- props kept hyphenated), not SVG
    // attribute names, since typedJSXValue is looked up with the name already converted. A prop
    // listed here is written with its value exactly as given, untrimmed.
    static const Names names = {
        "accentHeight", "alphabetic", "amplitude", "ascent", "attributeName", "attributeType", "azimuth",
        "baseFrequency", "baseProfile", "baselineShift", "bbox", "begin", "bias", "by", "calcMode", "capHeight",
        "className", "clip", "clipPath", "clipPathUnits", "clipRule", "color", "colorInterpolation",
        "colorProfile", "colorRendering", "contentScriptType", "contentStyleType", "cursor", "cx", "cy", "d",
        "decelerate", "descent", "diffuseConstant", "direction", "display", "divisor", "dur", "dx", "dy",
        "edgeMode", "elevation", "enableBackground", "end", "exponent", "fill", "fillOpacity", "filter",
        "filterRes", "filterUnits", "floodColor", "floodOpacity", "fontFamily", "fontSize", "fontSizeAdjust",
        "fontStretch", "fontStyle", "fontVariant", "fontWeight", "format", "fr", "from", "fx", "fy", "g1", "g2",
        "glyphName", "glyphOrientationHorizontal", "glyphOrientationVertical", "glyphRef", "gradientTransform",
        "gradientUnits", "hanging", "height", "horizAdvX", "horizOriginX", "href", "id", "ideographic",
        "imageRendering", "in", "in2", "intercept", "k", "k1", "k2", "k3", "k4", "kernelMatrix",
        "kernelUnitLength", "kerning", "keyPoints", "keySplines", "keyTimes", "lang", "lengthAdjust",
        "letterSpacing", "lightingColor", "limitingConeAngle", "local", "markerEnd", "markerHeight", "markerMid",
        "markerStart", "markerUnits", "markerWidth", "mask", "maskContentUnits", "maskUnits", "mathematical",
        "max", "media", "method", "min", "mode", "name", "numOctaves", "offset", "opacity", "operator", "order",
        "orient", "orientation", "origin", "overflow", "overlinePosition", "overlineThickness", "paintOrder",
        "panose1", "path", "pathLength", "patternContentUnits", "patternTransform", "patternUnits",
        "pointerEvents", "points", "pointsAtX", "pointsAtY", "pointsAtZ", "preserveAspectRatio", "primitiveUnits",
        "r", "radius", "refX", "refY", "renderingIntent", "repeatCount", "repeatDur", "requiredExtensions",
        "requiredFeatures", "restart", "result", "role", "rotate", "rx", "ry", "scale", "seed", "shapeRendering",
        "slope", "spacing", "specularConstant", "specularExponent", "speed", "spreadMethod", "startOffset",
        "stdDeviation", "stemh", "stemv", "stitchTiles", "stopColor", "stopOpacity", "strikethroughPosition",
        "strikethroughThickness", "string", "stroke", "strokeDasharray", "strokeDashoffset", "strokeMiterlimit",
        "strokeOpacity", "strokeWidth", "surfaceScale", "systemLanguage", "tableValues", "target", "targetX",
        "targetY", "textDecoration", "textLength", "textRendering", "to", "transform", "transformOrigin", "type",
        "u1", "u2", "underlinePosition", "underlineThickness", "unicode", "unicodeBidi", "unicodeRange",
        "unitsPerEm", "vAlphabetic", "vHanging", "vIdeographic", "vMathematical", "values", "vectorEffect",
        "version", "vertAdvY", "vertOriginX", "vertOriginY", "viewBox", "viewTarget", "visibility", "width",
        "widths", "wordSpacing", "writingMode", "x", "x1", "x2", "xChannelSelector", "xHeight", "xlinkActuate",
        "xlinkArcrole", "xlinkHref", "xlinkRole", "xlinkShow", "xlinkTitle", "xlinkType", "xmlBase", "xmlLang",
        "xmlSpace", "y", "y1", "y2", "yChannelSelector", "z", "zoomAndPan",
        "aria-activedescendant", "aria-braillelabel", "aria-brailleroledescription", "aria-colindextext",
        "aria-controls", "aria-describedby", "aria-description", "aria-details", "aria-errormessage",
        "aria-flowto", "aria-keyshortcuts", "aria-label", "aria-labelledby", "aria-owns", "aria-placeholder",
        "aria-roledescription", "aria-rowindextext", "aria-valuetext"};
    return names;
}

// Props of the elements React types as HTML ("a", "style", "title") that take any text.
const Names& textHTMLProps() {
    // Only consulted for "a", "style" and "title"; an SVG text prop such as "fill" on these
    // elements is not found here and falls through to the keyword table, and then to the untyped
    // pass-through.
    static const Names names = {"className", "dir",   "href",  "hrefLang", "id",   "lang",  "media",
                                "nonce",     "ping",  "rel",   "role",     "slot", "target", "title",
                                "translate", "type"};
    return names;
}

// One list shared by every prop typed as a true/false string.
const std::vector<std::string> kBooleanish = {"true", "false"};

// Props typed as a closed set of keywords, spelled as the types spell them.
const std::map<std::string, std::vector<std::string>, std::less<>>& keywordProps() {
    // The lookup in typedJSXValue trims and lowercases the value but returns the entry as spelled
    // here, so "srgb" on colorInterpolationFilters is written back as "sRGB". A value of only
    // spaces trims to empty and matches the empty entry of crossOrigin. Keyword props are checked
    // for every element, the HTML-typed ones included.
    static const std::map<std::string, std::vector<std::string>, std::less<>> props = {
        {"accumulate", {"none", "sum"}},
        {"additive", {"replace", "sum"}},
        {"alignmentBaseline",
         {"auto", "baseline", "before-edge", "text-before-edge", "middle", "central", "after-edge",
          "text-after-edge", "ideographic", "alphabetic", "hanging", "mathematical", "inherit"}},
        {"allowReorder", {"no", "yes"}},
        {"arabicForm", {"initial", "medial", "terminal", "isolated"}},
        {"autoReverse", kBooleanish},
        {"colorInterpolationFilters", {"auto", "sRGB", "linearRGB", "inherit"}},
        {"crossOrigin", {"anonymous", "use-credentials", ""}},
        {"dominantBaseline",
         {"auto", "use-script", "no-change", "reset-size", "ideographic", "alphabetic", "hanging",
          "mathematical", "central", "middle", "text-after-edge", "text-before-edge", "inherit"}},
        {"externalResourcesRequired", kBooleanish},
        {"fillRule", {"nonzero", "evenodd", "inherit"}},
        {"focusable", {"true", "false", "auto"}},
        {"preserveAlpha", kBooleanish},
        {"strokeLinecap", {"butt", "round", "square", "inherit"}},
        {"strokeLinejoin", {"miter", "round", "bevel", "inherit"}},
        {"textAnchor", {"start", "middle", "end", "inherit"}},
        {"aria-atomic", kBooleanish},
        {"aria-autocomplete", {"none", "inline", "list", "both"}},
        {"aria-busy", kBooleanish},
        {"aria-checked", {"false", "mixed", "true"}},
        {"aria-current", {"false", "true", "page", "step", "location", "date", "time"}},
        {"aria-disabled", kBooleanish},
        {"aria-dropeffect", {"none", "copy", "execute", "link", "move", "popup"}},
        {"aria-expanded", kBooleanish},
        {"aria-grabbed", kBooleanish},
        {"aria-haspopup", {"false", "true", "menu", "listbox", "tree", "grid", "dialog"}},
        {"aria-hidden", kBooleanish},
        {"aria-invalid", {"false", "true", "grammar", "spelling"}},
        {"aria-live", {"off", "assertive", "polite"}},
        {"aria-modal", kBooleanish},
        {"aria-multiline", kBooleanish},
        {"aria-multiselectable", kBooleanish},
        {"aria-orientation", {"horizontal", "vertical"}},
        {"aria-pressed", {"false", "mixed", "true"}},
        {"aria-readonly", kBooleanish},
        {"aria-required", kBooleanish},
        {"aria-selected", kBooleanish},
        {"aria-sort", {"none", "ascending", "descending", "other"}},
    };
    return props;
}

// These three are the elements whose props are looked up in the HTML table rather than the SVG
// one.
bool isHTMLTyped(std::string_view element) {
    return element == "a" || element == "style" || element == "title";
}

// Lowercases only the name, so every entry in the given set must itself be lowercase to ever
// match.
bool isListedWithoutCase(const Names& names, std::string_view name) {
    return names.contains(strings::toLower(name));
}

}  // namespace

bool isComponentElementName(std::string_view localName) {
    return componentElementNames().contains(localName);
}

// Checks run in a fixed order: the data- prefix, then the text table for the element's kind, then
// the keyword table; the first that accepts the prop decides the value.
std::optional<std::string> typedJSXValue(std::string_view element, std::string_view jsxName,
                                         std::string_view value) {
    // Hyphenated names that React does not declare are not checked by TypeScript at all.
    if (jsxName.starts_with("data-"))
        return std::string(value);
    // On an HTML-typed element an aria- prop passes as text only if the SVG table lists it, so
    // "aria-label" on "a" is written as given.
    if (isHTMLTyped(element)) {
        if (textHTMLProps().contains(jsxName) || (jsxName.starts_with("aria-") && textSVGProps().contains(jsxName)))
            return std::string(value);
    } else if (textSVGProps().contains(jsxName)) {
        return std::string(value);
    }
    // Reached when no text table took the prop, or the element is HTML-typed and the prop is
    // outside both of its text checks.
    const auto keywords = keywordProps().find(jsxName);
    if (keywords == keywordProps().end())
        return std::nullopt;
    // Example: fillRule=" EvenOdd " trims to "EvenOdd" and lowers to "evenodd", which matches the
    // "evenodd" entry.
    const std::string wanted = strings::toLower(strings::trim(value));
    for (const std::string& keyword : keywords->second) {
        // Both sides are lowered, so entries with capitals such as "sRGB" or "linearRGB" still
        // match input in any case.
        if (strings::toLower(keyword) == wanted)
            return keyword;
    }
    // A known keyword prop with a value outside its list is treated the same as an unknown prop:
    // the printer carries it untyped.
    return std::nullopt;
}

bool isReactReservedProp(std::string_view name) {
    // Stored lowercase because isListedWithoutCase lowers the name before looking, so
    // "dangerouslySetInnerHTML" or "Key" both match here.
    static const Names reserved = {"children", "dangerouslysetinnerhtml", "key", "ref",
                                   "suppresscontenteditablewarning", "suppresshydrationwarning",
                                   "defaultvalue", "defaultchecked", "innerhtml"};
    // The JSX printer skips any attribute this accepts, before it converts the name.
    return isListedWithoutCase(reserved, name);
}

bool isVueReservedAttribute(std::string_view name) {
    // Also holds "scope"; like the React set, entries are lowercase so that "Slot" or "REF" match
    // after lowering.
    static const Names reserved = {"is", "key", "ref", "slot", "slot-scope", "scope"};
    // The template printer drops any attribute this accepts, whatever its namespace.
    return isListedWithoutCase(reserved, name);
}

}  // namespace qv::SVGCodeExporter::internal
