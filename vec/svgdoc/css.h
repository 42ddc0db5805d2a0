#pragma once
// The CSS subset SVG documents use: declaration lists (style attributes) and style sheets
// with type, class, id, universal and attribute-presence selectors, :first-child, and
// descendant and child combinators, ordered by specificity and then by source order.

#include <map>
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
    // Rules by the id, else the first class, else the element name of their rightmost
    // compound; the rest match any element. An element meets only the rules of its own
    // id, classes and name, so a large sheet over a large document costs no product of both.
    using RuleIndex = std::map<std::string, std::vector<std::size_t>, std::less<>>;
    void index(std::size_t rule);
    std::vector<std::size_t> candidates(const SourceElement& element) const;

    std::vector<CssRule> rules_;
    RuleIndex byId_, byClass_, byType_;
    std::vector<std::size_t> universal_;
};

}  // namespace qv::svgdoc
