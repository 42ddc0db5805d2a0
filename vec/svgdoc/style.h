#pragma once
// The cascade: presentation attributes, style sheets and style attributes combined per
// element, then inheritance, "inherit", custom properties and var() substitution.

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "vec/svgdoc/css.h"
#include "vec/svgdoc/source_tree.h"

namespace qv::svgdoc {

// Computed property values of one element, as text (parsed by whoever reads them), plus
// the font size resolved to pixels because em and ex units depend on it.
struct ComputedStyle {
    std::map<std::string, std::string, std::less<>> values;
    double fontSize = 12;

    std::optional<std::string_view> get(std::string_view property) const;
    std::string_view get(std::string_view property, std::string_view fallback) const;
    // A keyword property's value lower-cased and trimmed, CSS keywords matching in any case
    // ("EvenOdd", "crispEdges"); `fallback` when the property is not set.
    std::string keyword(std::string_view property, std::string_view fallback = {}) const;
};

class StyleResolver {
public:
    // Collects every <style> sheet of the tree.
    explicit StyleResolver(const SourceTree& tree);

    // The element's style with `parent` as the style it inherits from; `dpi` converts
    // absolute font-size units.
    ComputedStyle compute(const SourceElement& element, const ComputedStyle& parent, double dpi) const;

private:
    // Declared values after the cascade, without inheritance, cached per element.
    const std::map<std::string, std::string, std::less<>>& declared(const SourceElement& element) const;

    StyleSheet sheet_;
    mutable std::unordered_map<const SourceElement*, std::map<std::string, std::string, std::less<>>> cache_;
};

// Replaces every var(--name[, fallback]) in `value` using the element's custom properties.
// An unknown name without fallback makes the whole value invalid (nullopt).
std::optional<std::string> substituteVariables(std::string_view value, const ComputedStyle& style);

}  // namespace qv::svgdoc
