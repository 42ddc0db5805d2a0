#pragma once
// The CSS subset SVG documents use: declaration lists (style attributes) and style sheets
// with type, class, id, universal and attribute-presence selectors, :first-child, and
// descendant and child combinators, ordered by specificity and then by source order.

#include <string>
#include <string_view>
#include <vector>

#include "vec/svgdoc/source_tree.h"

namespace qv::svgdoc {

struct CssDeclaration {
    std::string property;  // lower case, or as written for custom properties ("--brand")
    std::string value;     // trimmed, without "!important"
    bool important = false;
};

std::vector<CssDeclaration> parseDeclarations(std::string_view text);

struct CssCompound {
    std::string type;  // empty or "*" for any element
    std::string id;
    std::vector<std::string> classes;
    std::vector<std::string> attributes;  // names that must be present
    bool firstChild = false;
};

struct CssSelector {
    // Compounds from left to right; combinators[i] joins compounds[i] and compounds[i + 1]:
    // ' ' for descendant, '>' for child.
    std::vector<CssCompound> compounds;
    std::vector<char> combinators;
    int specificity = 0;  // ids * 10000 + classes * 100 + types

    bool matches(const SourceElement& element) const;
};

struct CssRule {
    CssSelector selector;
    std::vector<CssDeclaration> declarations;
    std::size_t order = 0;
};

class StyleSheet {
public:
    // Adds the rules of one sheet after those already held. Rules whose selector this
    // subset does not understand are dropped, as a browser drops invalid rules.
    void add(std::string_view css);
    bool empty() const { return rules_.empty(); }
    // Declarations of matching rules, lowest precedence first.
    std::vector<const CssDeclaration*> matchingDeclarations(const SourceElement& element) const;

private:
    std::vector<CssRule> rules_;
};

}  // namespace qv::svgdoc
