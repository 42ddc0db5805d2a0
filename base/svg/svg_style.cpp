// Inline style declarations of SVG elements.
#include <vector>

#include "base/svg/svg_path_geometry.h"
#include "base/strings/strings.h"
#include "base/svg/xml_helpers.h"

namespace qv::SVGPathGeometry {

namespace {

// Holds the name lowercased and trimmed, and the value trimmed.
struct Declaration {
    std::string name;
    std::string value;
};

// Well-formed declarations in order: a colon, a non-empty name and a non-empty value.
std::vector<Declaration> declarations(std::string_view style) {
    std::vector<Declaration> result;
    // Splitting happens at every ';', even one inside a value. The name ends at the first colon,
    // so "a:b:c" gives name "a" and value "b:c".
    for (std::string_view piece : strings::split(style, ";")) {
        auto colon = piece.find(':');
        if (colon == std::string_view::npos) continue;
        std::string name = strings::toLower(strings::trim(piece.substr(0, colon)));
        std::string_view value = strings::trim(piece.substr(colon + 1));
        if (name.empty() || value.empty()) continue;
        result.push_back({std::move(name), std::string(value)});
    }
    return result;
}

} // namespace

// A later declaration of the same name overwrites an earlier one, so "fill:red;FILL:blue" maps
// fill to "blue". No style at all gives an empty map.
StyleMap parseStyleAttribute(std::optional<std::string_view> style) {
    StyleMap map;
    if (!style) return map;
    for (Declaration& declaration : declarations(*style)) map[declaration.name] = std::move(declaration.value);
    return map;
}

// A style declaration wins over the attribute of the same name. The map is searched with the
// lowercased name, while the attribute is searched with the name exactly as given. Empty and
// all-blank values count as absent.
std::optional<std::string> attributeOrStyle(const XMLElement& element, std::string_view name,
                                            const StyleMap& styleMap) {
    if (auto found = styleMap.find(strings::toLower(name)); found != styleMap.end() && !found->second.empty()) {
        return found->second;
    }
    if (auto value = element.attribute(name)) {
        std::string_view trimmed = strings::trim(*value);
        if (!trimmed.empty()) return std::string(trimmed);
    }
    return std::nullopt;
}

// Rewrites the style from its well-formed declarations only, as "name: value" joined by "; ".
// Malformed pieces are dropped along with the named properties, which are matched
// case-insensitively. Example: "font-family: Old; fill:red" without font-family becomes "fill:
// red". An empty result removes the attribute.
void stripStyleProperties(const std::set<std::string, std::less<>>& names, XMLElement& element) {
    auto style = element.attribute("style");
    if (!style || style->empty()) return;
    std::set<std::string, std::less<>> lowered;
    for (const std::string& name : names) lowered.insert(strings::toLower(name));
    std::string kept;
    for (const Declaration& declaration : declarations(*style)) {
        if (lowered.count(declaration.name)) continue;
        if (!kept.empty()) kept += "; ";
        kept += declaration.name + ": " + declaration.value;
    }
    if (kept.empty()) {
        element.removeAttribute("style");
    } else {
        XMLHelpers::setAttribute(element, "style", kept);
    }
}

} // namespace qv::SVGPathGeometry
