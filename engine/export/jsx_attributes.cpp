// SVG attribute names and style declarations as React's typed SVG props spell them.
#include <map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/export/code_export_p.h"
#include "base/strings/strings.h"
#include "base/svg/xml_helpers.h"

namespace qv::SVGCodeExporter::internal {

namespace {

// SVG names whose React prop cannot come from plain camel-casing, such as "class" becoming
// "className". jsxAttrName looks these up by the lowercased name, so "Stroke-Width" still maps to
// "strokeWidth".
const std::map<std::string, std::string, std::less<>>& jsxAttributeRenames() {
    static const std::map<std::string, std::string, std::less<>> renames = {
        {"accent-height", "accentHeight"},
        {"alignment-baseline", "alignmentBaseline"},
        {"baseline-shift", "baselineShift"},
        {"class", "className"},
        {"clip-path", "clipPath"},
        {"clip-rule", "clipRule"},
        {"color-interpolation", "colorInterpolation"},
        {"color-interpolation-filters", "colorInterpolationFilters"},
        {"dominant-baseline", "dominantBaseline"},
        {"fill-opacity", "fillOpacity"},
        {"fill-rule", "fillRule"},
        {"flood-color", "floodColor"},
        {"flood-opacity", "floodOpacity"},
        {"font-family", "fontFamily"},
        {"font-size", "fontSize"},
        {"font-style", "fontStyle"},
        {"font-weight", "fontWeight"},
        {"gradient-transform", "gradientTransform"},
        {"gradient-units", "gradientUnits"},
        {"letter-spacing", "letterSpacing"},
        {"marker-end", "markerEnd"},
        {"marker-mid", "markerMid"},
        {"marker-start", "markerStart"},
        {"pattern-transform", "patternTransform"},
        {"pattern-units", "patternUnits"},
        {"preserve-aspect-ratio", "preserveAspectRatio"},
        {"shape-rendering", "shapeRendering"},
        {"stop-color", "stopColor"},
        {"stop-opacity", "stopOpacity"},
        {"stroke-dasharray", "strokeDasharray"},
        {"stroke-dashoffset", "strokeDashoffset"},
        {"stroke-linecap", "strokeLinecap"},
        {"stroke-linejoin", "strokeLinejoin"},
        {"stroke-miterlimit", "strokeMiterlimit"},
        {"stroke-opacity", "strokeOpacity"},
        {"stroke-width", "strokeWidth"},
        {"text-anchor", "textAnchor"},
        {"text-decoration", "textDecoration"},
        {"vector-effect", "vectorEffect"},
        {"xlink:href", "xlinkHref"},
    };
    return renames;
}

// The XLink and XML attributes React's SVG props declare, by local name.
const NameSet& xlinkLocalNames() {
    static const NameSet names = {"actuate", "arcrole", "href", "role", "show", "title", "type"};
    return names;
}
// These give "xmlBase", "xmlLang" and "xmlSpace" through prefixedName. Any other xml attribute,
// such as "xml:id", has no prop and is dropped.
const NameSet& xmlLocalNames() {
    static const NameSet names = {"base", "lang", "space"};
    return names;
}

// Lowercases the whole word first, so "BLEND" becomes "Blend". A first character that is not an
// ASCII letter, such as a digit, stays as it is.
std::string capitalized(std::string_view word) {
    std::string out = strings::toLower(word);
    if (!out.empty() && out[0] >= 'a' && out[0] <= 'z')
        out[0] = static_cast<char>(out[0] - 'a' + 'A');
    return out;
}

// Matches the local name case-insensitively, so "xlink" with "HREF" gives "xlinkHref". A name
// outside the set yields nullopt, which jsxAttrName passes on as "no prop".
std::optional<std::string> prefixedName(std::string_view prefix, const NameSet& known,
                                        std::string_view localName) {
    const std::string lowered = strings::toLower(localName);
    if (!known.contains(lowered))
        return std::nullopt;
    return std::string(prefix) + capitalized(lowered);
}

// "mix-blend-mode" -> "mixBlendMode"; a name of hyphens only stays as it is.
std::string camelCased(std::string_view name) {
    // The first piece keeps its case and each later piece is capitalized: "stroke-WIDTH" gives
    // "strokeWidth", but "Foo-bar" gives "FooBar".
    const auto pieces = strings::split(name, "-");
    if (pieces.empty())
        return std::string(name);
    std::string out(pieces.front());
    for (std::size_t i = 1; i < pieces.size(); ++i) out += capitalized(pieces[i]);
    return out;
}

// Only ASCII letters, "_" and "$" may open a name; digits may follow but not lead.
bool isIdentifierStart(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$';
}
bool isIdentifierPart(char c) {
    return isIdentifierStart(c) || (c >= '0' && c <= '9');
}

// What JSX takes as an attribute name: an identifier that may hold hyphens.
bool isJSXAttributeName(std::string_view name) {
    // "data-1x" passes, while "1data" and "xml:lang" do not.
    if (name.empty() || !isIdentifierStart(name[0]))
        return false;
    for (char c : name) {
        if (!isIdentifierPart(c) && c != '-')
            return false;
    }
    return true;
}

// Like isJSXAttributeName but without hyphens. A style key that fails this must be quoted in the
// object literal.
bool isPlainIdentifier(std::string_view name) {
    if (name.empty() || !isIdentifierStart(name[0]))
        return false;
    for (char c : name) {
        if (!isIdentifierPart(c))
            return false;
    }
    return true;
}

// "-webkit-transform" -> "WebkitTransform", "-ms-transform" -> "msTransform".
std::string vendorCased(std::string_view name) {
    // Every piece is capitalized except a leading "ms", which React's style names keep lowercase.
    const auto pieces = strings::split(name, "-");
    std::string out;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        out += (i == 0 && pieces[i] == "ms") ? std::string(pieces[i]) : capitalized(pieces[i]);
    }
    return out;
}

// Entries stay in declaration order. The key is compared in its printed form when a later
// declaration replaces an earlier one.
struct StyleEntry {
    std::string key;    // as printed, quoted when not a plain identifier
    std::string value;  // as printed, a string literal
};

}  // namespace

// A JSON string is also a valid JavaScript string literal, with its quotes, backslashes and
// control characters escaped. Non-ASCII text is kept as it is. Invalid UTF-8 becomes U+FFFD
// instead of throwing.
std::string jsStringLiteral(std::string_view text) {
    return nlohmann::json(std::string(text)).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// The order of checks matters. Namespaced attributes are handled first, any other prefixed name is
// dropped, and the rename table comes next. After that, data- and aria- names stay lowercase and
// hyphenated, as React expects. Other hyphenated names are camel-cased, and anything else keeps
// its spelling, so "viewBox" stays "viewBox".
std::optional<std::string> jsxAttrName(const XMLAttribute& attribute) {
    const std::string lowered = strings::toLower(attribute.name);
    std::optional<std::string> name;
    // The literal name "xlink:href" takes this branch too, even when its namespace URI is not the
    // XLink one.
    if (attribute.namespaceURI == kXLinkNamespace || lowered == "xlink:href") {
        name = prefixedName("xlink", xlinkLocalNames(), attribute.localName);
    } else if (attribute.namespaceURI == kXMLNamespace) {
        name = prefixedName("xml", xmlLocalNames(), attribute.localName);
    } else if (attribute.name.find(':') != std::string::npos) {
        // Foreign prefixes (editor metadata and the like) have no prop to go to.
        return std::nullopt;
    } else if (const auto renamed = jsxAttributeRenames().find(lowered);
               renamed != jsxAttributeRenames().end()) {
        name = renamed->second;
    } else if (lowered.starts_with("data-") || lowered.starts_with("aria-")) {
        name = lowered;
    } else if (attribute.name.find('-') != std::string::npos) {
        name = camelCased(attribute.name);
    } else {
        name = attribute.name;
    }
    // This catches the nullopt from prefixedName, and any result JSX cannot take as a name, such
    // as one holding a dot.
    if (!name || !isJSXAttributeName(*name))
        return std::nullopt;
    return name;
}

// A declaration is split at its first colon, so "background: url(a:b)" keeps "url(a:b)" as its
// value. Declarations with no colon, or with an empty property or value, are skipped. When none
// remain the result is nullopt.
std::optional<std::string> jsxStyleObject(std::string_view style) {
    std::vector<StyleEntry> entries;
    for (std::string_view declaration : strings::split(style, ";")) {
        const auto colon = declaration.find(':');
        if (colon == std::string_view::npos)
            continue;
        const std::string_view property = strings::trim(declaration.substr(0, colon));
        const std::string_view value = strings::trim(declaration.substr(colon + 1));
        if (property.empty() || value.empty())
            continue;
        std::string key;
        // Custom properties keep their exact spelling, since they are case-sensitive. They end up
        // quoted, as in "--brand".
        if (property.starts_with("--")) {
            key = std::string(property);
        } else if (property.starts_with("-")) {
            key = vendorCased(strings::toLower(property));
        } else {
            key = camelCased(strings::toLower(property));
        }
        // Two spellings of one property, such as "FILL: red; fill: blue", collapse to a single
        // key. Here the result is { fill: "blue" }.
        key = isPlainIdentifier(key) ? key : jsStringLiteral(key);
        // A repeated key is an error in an object literal; the last declaration is the one CSS keeps.
        std::erase_if(entries, [&](const StyleEntry& entry) { return entry.key == key; });
        entries.push_back({std::move(key), jsStringLiteral(value)});
    }
    if (entries.empty())
        return std::nullopt;
    std::string object = "{ ";
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i > 0)
            object += ", ";
        object += entries[i].key + ": " + entries[i].value;
    }
    // The inline import type lets the emitted file carry the cast without an import statement of
    // its own.
    return object + " } as import(\"react\").CSSProperties";
}

}  // namespace qv::SVGCodeExporter::internal
