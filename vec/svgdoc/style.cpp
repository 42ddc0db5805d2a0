/*
 * Resolves CSS for source elements. StyleResolver gathers every CSS style element into one sheet
 * when it is built. declared() merges an element's presentation attributes, the sheet rules that
 * match it and its style attribute into one cascaded map, and caches that map by element address.
 * compute() lays that map over the inherited part of the parent's ComputedStyle, substitutes var()
 * references, applies inherit, initial and unset, and turns font-size into an absolute number. A
 * caller must compute a parent before its children, because each step reads the parent's finished
 * style.
 */
#include "vec/svgdoc/style.h"

#include <array>
#include <cmath>

#include "base/strings/strings.h"
#include "base/svg/number_scanner.h"

namespace qv::svgdoc {

namespace {

// Properties in this list are copied from the parent by compute(); custom "--" properties are
// treated as inherited as well.
constexpr std::array kInherited = {
    "clip-rule",        "color",          "cursor",          "direction",        "dominant-baseline",
    "fill",             "fill-opacity",   "fill-rule",       "font",             "font-family",
    "font-size",        "font-size-adjust", "font-stretch",  "font-style",       "font-variant",
    "font-weight",      "image-rendering", "letter-spacing", "marker-start",     "marker-mid",
    "marker-end",       "paint-order",    "shape-rendering", "stroke",           "stroke-dasharray",
    "stroke-dashoffset", "stroke-linecap", "stroke-linejoin", "stroke-miterlimit", "stroke-opacity",
    "stroke-width",     "text-anchor",    "text-rendering",  "visibility",       "word-spacing",
    "writing-mode",     "white-space",
};

// Not inherited, but still read as presentation attributes.
constexpr std::array kNotInherited = {
    "alignment-baseline", "baseline-shift", "clip", "clip-path", "display", "filter", "flood-color",
    "flood-opacity", "lighting-color", "mask", "opacity", "overflow", "stop-color", "stop-opacity",
    "text-decoration", "unicode-bidi", "isolation", "mix-blend-mode", "transform",
};

bool isInherited(std::string_view property) {
    if (property.starts_with("--")) return true;
    for (const char* p : kInherited) {
        if (property == p) return true;
    }
    return false;
}

// A presentation attribute is any listed property except transform and white-space. So fill="red"
// on an element counts as a style, and an attribute named --x does not.
bool isPresentationAttribute(std::string_view name) {
    if (name == "transform") return false;  // the attribute is read as geometry, not as a style
    if (isInherited(name)) return !name.starts_with("--") && name != "white-space";
    for (const char* p : kNotInherited) {
        if (name == p) return true;
    }
    return false;
}

// Returns pixels. Keywords are fixed sizes, larger and smaller scale the parent by 1.2, and ex is
// taken as half an em. At dpi 96, "12pt" gives 16; with a parent of 20, "50%" gives 10. No number,
// an unknown unit, or a negative or non-finite result falls back to the parent's size.
double absoluteFontSize(std::string_view text, double parentSize, double dpi) {
    text = trimSpaces(text);
    static const std::map<std::string_view, double> keywords = {
        {"xx-small", 9},  {"x-small", 10}, {"small", 13},    {"medium", 16},
        {"large", 18},    {"x-large", 24}, {"xx-large", 32},
    };
    if (const auto it = keywords.find(text); it != keywords.end()) return it->second;
    if (text == "larger") return parentSize * 1.2;
    if (text == "smaller") return parentSize / 1.2;
    NumberScanner in(text);
    const auto n = in.number();
    if (!n) return parentSize;
    const auto unit = in.rest();
    double size = *n;
    if (unit == "%") size = parentSize * *n / 100;
    else if (unit == "em") size = parentSize * *n;
    else if (unit == "ex") size = parentSize * *n / 2;
    else if (unit == "pt") size = *n * dpi / 72;
    else if (unit == "pc") size = *n * dpi / 6;
    else if (unit == "in") size = *n * dpi;
    else if (unit == "cm") size = *n * dpi / 2.54;
    else if (unit == "mm") size = *n * dpi / 25.4;
    else if (!unit.empty() && unit != "px") return parentSize;
    return size >= 0 && std::isfinite(size) ? size : parentSize;
}

// The font shorthand: "[style] [weight] size[/line-height] family".
void expandFontShorthand(std::string_view value, std::map<std::string, std::string, std::less<>>& out) {
    // For "bold 12px/1.5 Arial, sans" the result is weight bold, size 12px and family "Arial,
    // sans". A word that fits no case, such as "medium", is skipped, so size and family stay
    // unset.
    std::size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && isSvgSpace(value[i])) ++i;
        const std::size_t start = i;
        while (i < value.size() && !isSvgSpace(value[i])) ++i;
        const auto word = value.substr(start, i - start);
        if (word.empty()) break;
        if (word == "italic" || word == "oblique") {
            out["font-style"] = std::string(word);
        } else if (word == "bold" || word == "bolder" || word == "lighter" ||
                   (word.size() == 3 && word[1] == '0' && word[2] == '0')) {
            out["font-weight"] = std::string(word);
        } else if (word == "normal" || word == "small-caps") {
            continue;
        } else if (std::isdigit(static_cast<unsigned char>(word.front())) || word.front() == '.') {
            out["font-size"] = std::string(word.substr(0, word.find('/')));
            const auto family = trimSpaces(value.substr(i));
            if (!family.empty()) out["font-family"] = std::string(family);
            return;
        }
    }
}

}  // namespace

// nullopt tells an absent property apart from one that is set to an empty string.
std::optional<std::string_view> ComputedStyle::get(std::string_view property) const {
    const auto it = values.find(property);
    if (it == values.end()) return std::nullopt;
    return std::string_view(it->second);
}

std::string_view ComputedStyle::get(std::string_view property, std::string_view fallback) const {
    return get(property).value_or(fallback);
}

// The fallback is trimmed and lowercased too.
std::string ComputedStyle::keyword(std::string_view property, std::string_view fallback) const {
    return strings::toLower(trimSpaces(get(property, fallback)));
}

// Accepts style elements whose type is missing, empty or text/css. Only their direct text is
// joined, and the sheets are added in document order.
StyleResolver::StyleResolver(const SourceTree& tree) {
    for (const auto* element : tree.allElements()) {
        if (element->name != "style") continue;
        const auto* type = element->attribute("type");
        if (type && !type->empty() && *type != "text/css") continue;
        std::string text;
        for (const auto& child : element->children) {
            if (!child.element) text += child.text;
        }
        sheet_.add(text);
    }
}

// Applied from lowest to highest priority: presentation attributes, normal sheet declarations in
// the order the sheet returns them, normal inline ones, important sheet ones, then important
// inline ones. A later apply overwrites an earlier one.
const std::map<std::string, std::string, std::less<>>& StyleResolver::declared(const SourceElement& element) const {
    if (const auto it = cache_.find(&element); it != cache_.end()) return it->second;
    std::map<std::string, std::string, std::less<>> values;
    auto apply = [&](const std::string& property, const std::string& value) {
        // The shorthand is expanded where it sits in the cascade, so it and a longhand override
        // each other by order. Longhands the shorthand does not mention keep their earlier values.
        if (property == "font") expandFontShorthand(value, values);
        else values[property] = value;
    };
    for (const auto& [name, value] : element.attributes) {
        if (isPresentationAttribute(name)) values[name] = value;
    }
    std::vector<CssDeclaration> inlineDeclarations;
    if (const auto* style = element.attribute("style")) inlineDeclarations = parseDeclarations(*style);
    // One pass over the sheet's declarations, which a large sheet hands out by the hundred
    // thousand: the few important ones wait for the second round.
    std::vector<const CssDeclaration*> importantSheetDeclarations;
    for (const auto* d : sheet_.matchingDeclarations(element)) {
        if (d->important) importantSheetDeclarations.push_back(d);
        else apply(d->property, d->value);
    }
    for (const auto& d : inlineDeclarations) {
        if (!d.important) apply(d.property, d.value);
    }
    for (const auto* d : importantSheetDeclarations) apply(d->property, d->value);
    for (const auto& d : inlineDeclarations) {
        if (d.important) apply(d.property, d.value);
    }
    return cache_.emplace(&element, std::move(values)).first->second;
}

ComputedStyle StyleResolver::compute(const SourceElement& element, const ComputedStyle& parent, double dpi) const {
    ComputedStyle style;
    for (const auto& [name, value] : parent.values) {
        // Non-inherited properties start absent, which means their initial value.
        if (isInherited(name)) style.values.emplace(name, value);
    }
    // The numeric size is inherited as is, and is recalculated below only when this element
    // declares font-size itself.
    style.fontSize = parent.fontSize;
    const auto& own = declared(element);
    // Custom properties first, so that var() in ordinary properties sees this element's values.
    for (const auto& [name, value] : own) {
        if (!name.starts_with("--")) continue;
        if (value == "inherit") continue;
        // A failed substitution leaves the inherited custom value in place; "inherit" above is
        // skipped for the same effect.
        if (auto substituted = substituteVariables(value, style)) style.values[name] = *substituted;
    }
    for (const auto& [name, rawValue] : own) {
        if (name.starts_with("--")) continue;
        std::optional<std::string> value = rawValue;
        if (rawValue.find("var(") != std::string::npos) value = substituteVariables(rawValue, style);
        if (!value) continue;  // invalid at computed-value time: keep the inherited or initial value
        const auto trimmed = trimSpaces(*value);
        // inherit takes the parent's value, or erases the property so that the initial value
        // applies.
        if (trimmed == "inherit") {
            if (auto inherited = parent.get(name)) style.values[name] = std::string(*inherited);
            else style.values.erase(name);
            continue;
        }
        // unset acts as inherit for inherited properties and as initial for the rest.
        if (trimmed == "initial" || trimmed == "unset") {
            style.values.erase(name);
            if (trimmed == "unset" && isInherited(name)) {
                if (auto inherited = parent.get(name)) style.values[name] = std::string(*inherited);
            }
            continue;
        }
        style.values[name] = std::string(trimmed);
    }
    // With a parent of 16, "2em" gives 32. A child that declares no font-size keeps 32, even
    // though it inherits the string "2em".
    if (auto size = style.get("font-size"); size && own.contains("font-size")) {
        style.fontSize = absoluteFontSize(*size, parent.fontSize, dpi);
    }
    return style;
}

// Fails on an unmatched parenthesis, on an undefined variable that has no fallback, on a failing
// fallback, or after more than 64 var() calls at one level. With --w undefined, "var(--w, 2px)
// solid" gives "2px solid".
std::optional<std::string> substituteVariables(std::string_view value, const ComputedStyle& style) {
    std::string out;
    std::size_t i = 0;
    int guard = 0;
    while (i < value.size()) {
        const auto start = value.find("var(", i);
        if (start == std::string_view::npos) {
            out.append(value.substr(i));
            break;
        }
        if (++guard > 64) return std::nullopt;
        out.append(value.substr(i, start - i));
        // Find the matching parenthesis.
        int depth = 0;
        // Scanning starts at the "(" of var(, so depth reaches 1 there and nested parentheses such
        // as calc() inside a fallback are balanced.
        std::size_t end = start + 3;
        for (; end < value.size(); ++end) {
            if (value[end] == '(') ++depth;
            else if (value[end] == ')' && --depth == 0) break;
        }
        if (end >= value.size()) return std::nullopt;
        // The name is what comes before the first comma; everything after it, including further
        // commas and var() calls, is the fallback.
        const auto inner = value.substr(start + 4, end - start - 4);
        const auto comma = inner.find(',');
        const auto name = trimSpaces(inner.substr(0, comma));
        if (auto found = style.get(name)) {
            out.append(*found);
        } else if (comma != std::string_view::npos) {
            auto fallback = substituteVariables(trimSpaces(inner.substr(comma + 1)), style);
            if (!fallback) return std::nullopt;
            out.append(*fallback);
        } else {
            return std::nullopt;
        }
        i = end + 1;
    }
    return out;
}

}  // namespace qv::svgdoc
