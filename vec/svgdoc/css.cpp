/*
 * Parses the CSS text that SVG documents carry: declaration lists and style sheets. Comments are
 * stripped first, and StyleSheet::add then scans a sheet rule by rule, skipping HTML comment
 * markers and at-rules. Each rule's declaration block is parsed once into blocks_, and each
 * comma-separated selector of its prelude goes to addRule together with that block's index.
 * parseSelector splits a selector into compounds joined by combinators, and parseCompound reads
 * each compound while adding to its specificity. A selector that yields nullopt is not added, but
 * its block still stays in blocks_.
 */
#include "vec/svgdoc/css.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "base/svg/number_scanner.h"
#include "base/strings/strings.h"

namespace qv::svgdoc {

namespace {

std::string stripComments(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            const auto end = text.find("*/", i + 2);
            if (end == std::string_view::npos) break;
            i = end + 1;
            out.push_back(' ');
            continue;
        }
        out.push_back(text[i]);
    }
    return out;
}

bool isNameChar(char c) {
    // Bytes of 0x80 and above count as name characters, so UTF-8 names are read whole.
    return std::isalnum(static_cast<unsigned char>(c)) || c == '-' || c == '_' || static_cast<unsigned char>(c) >= 0x80;
}

// Weights are 10000 per id, 100 per class, attribute or :first-child, and 1 for a type, while "*"
// adds nothing. For example, "rect.a#b" adds 1 + 100 + 10000 = 10101. An empty name after '#', '.'
// or '[', or any other character, fails the whole compound.
std::optional<CssCompound> parseCompound(std::string_view text, int& specificity) {
    CssCompound compound;
    std::size_t i = 0;
    auto name = [&]() {
        const std::size_t start = i;
        while (i < text.size() && isNameChar(text[i])) ++i;
        return std::string(text.substr(start, i - start));
    };
    if (i < text.size() && text[i] == '*') {
        compound.type = "*";
        ++i;
    } else if (i < text.size() && isNameChar(text[i])) {
        compound.type = name();
        ++specificity;
    }
    while (i < text.size()) {
        const char c = text[i++];
        if (c == '#') {
            compound.id = name();
            if (compound.id.empty()) return std::nullopt;
            specificity += 10000;
        } else if (c == '.') {
            auto cls = name();
            if (cls.empty()) return std::nullopt;
            compound.classes.push_back(std::move(cls));
            specificity += 100;
        } else if (c == '[') {
            auto attribute = name();
            if (attribute.empty() || i >= text.size() || text[i] != ']') return std::nullopt;
            ++i;
            compound.attributes.push_back(std::move(attribute));
            specificity += 100;
        } else if (c == ':') {
            // :first-child is the only pseudo-class read; any other pseudo-class rejects the
            // compound.
            if (name() != "first-child") return std::nullopt;
            compound.firstChild = true;
            specificity += 100;
        } else {
            return std::nullopt;
        }
    }
    return compound;
}

std::optional<CssSelector> parseSelector(std::string_view text) {
    CssSelector selector;
    text = trimSpaces(text);
    std::size_t i = 0;
    char pending = 0;
    while (i < text.size()) {
        // A run of spaces between compounds becomes a descendant combinator ' ', and any '>' in
        // the run makes it a child combinator. For example, "g > rect" gives the compounds g and
        // rect joined by '>'.
        if (isSvgSpace(text[i]) || text[i] == '>') {
            if (text[i] == '>') pending = '>';
            else if (pending == 0) pending = ' ';
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && !isSvgSpace(text[i]) && text[i] != '>' && text[i] != '+' && text[i] != '~') ++i;
        // The sibling combinators '+' and '~' are outside this subset, so the whole selector is
        // rejected.
        if (i < text.size() && (text[i] == '+' || text[i] == '~')) return std::nullopt;
        auto compound = parseCompound(text.substr(start, i - start), selector.specificity);
        if (!compound) return std::nullopt;
        if (!selector.compounds.empty()) selector.combinators.push_back(pending == 0 ? ' ' : pending);
        pending = 0;
        selector.compounds.push_back(std::move(*compound));
    }
    // An empty selector, or one ending in '>' with nothing after it, is rejected.
    if (selector.compounds.empty() || pending == '>') return std::nullopt;
    return selector;
}

// Index just past the block that opens at text[open] == '{'.
std::size_t skipBlock(std::string_view text, std::size_t open) {
    // Nested braces are counted, so "{a{b}c}" ends after the last '}'. An unclosed block runs to
    // the end of the text.
    int depth = 0;
    for (std::size_t i = open; i < text.size(); ++i) {
        if (text[i] == '{') ++depth;
        else if (text[i] == '}' && --depth == 0) return i + 1;
    }
    return text.size();
}

}  // namespace

// Splits on ';' and takes the text before the first colon as the property; a part with no colon or
// an empty property is skipped. Custom properties beginning with "--" keep their case.
// "!important" is found at the last '!' and matched case-insensitively, so "red ! IMPORTANT" gives
// the value "red" with important set.
std::vector<CssDeclaration> parseDeclarations(std::string_view rawText) {
    const std::string text = stripComments(rawText);
    std::vector<CssDeclaration> out;
    for (auto part : strings::splitTopLevel(text, ';')) {
        const auto colon = part.find(':');
        if (colon == std::string_view::npos) continue;
        const auto property = trimSpaces(part.substr(0, colon));
        auto value = trimSpaces(part.substr(colon + 1));
        if (property.empty()) continue;
        CssDeclaration declaration;
        declaration.property = property.starts_with("--") ? std::string(property) : strings::toLower(property);
        const auto bang = value.rfind('!');
        if (bang != std::string_view::npos && strings::toLower(trimSpaces(value.substr(bang + 1))) == "important") {
            declaration.important = true;
            value = trimSpaces(value.substr(0, bang));
        }
        declaration.value = std::string(value);
        out.push_back(std::move(declaration));
    }
    return out;
}

void StyleSheet::add(std::string_view rawCss) {
    const std::string css = stripComments(rawCss);
    const std::string_view text(css);
    // Every selector ends at a comma or a brace: room for all of them at once, so that a sheet
    // of many rules does not rebuild its index of selectors again and again as it grows.
    const auto endsASelector = [](char c) { return c == ',' || c == '{'; };
    reserveSelectors(std::size_t(std::count_if(text.begin(), text.end(), endsASelector)));
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (isSvgSpace(text[i]) || text[i] == ';')) ++i;
        if (i >= text.size()) break;
        // HTML comment markers "<!--" and "-->" are skipped as standalone tokens between rules.
        if (text.substr(i).starts_with("<!--") || text.substr(i).starts_with("-->")) {
            i += text[i] == '<' ? 4 : 3;
            continue;
        }
        // For an at-rule, a ';' before any '{' ends it (as in a statement such as "@import ...;").
        // Otherwise its whole block, nested braces included, is skipped.
        const auto open = text.find_first_of(text[i] == '@' ? "{;" : "{", i);
        if (open == std::string_view::npos) break;
        if (text[i] == '@') {
            // At-rules (media queries, font faces, imports) are outside this subset.
            i = text[open] == ';' ? open + 1 : skipBlock(text, open);
            continue;
        }
        const std::size_t end = skipBlock(text, open);
        const auto prelude = text.substr(i, open - i);
        // The body excludes both braces because end is one past the closing '}'. For example, with
        // "a{x}" open is 1 and end is 4, giving substr(2, 1) = "x".
        const auto body = text.substr(open + 1, end > open + 1 ? end - open - 2 : 0);
        // The block is stored before its selectors are parsed, so every selector of the rule
        // shares blocks_.size() - 1 as its block index.
        blocks_.push_back(parseDeclarations(body));
        for (auto selectorText : strings::splitTopLevel(prelude, ',')) {
            if (auto selector = parseSelector(selectorText)) addRule(std::move(*selector), blocks_.size() - 1);
        }
        i = end;
    }
}

}  // namespace qv::svgdoc
