#pragma once
// The CSS subset SVG documents use: declaration lists (style attributes) and style sheets
// with type, class, id, universal and attribute-presence selectors, :first-child, and
// descendant and child combinators, ordered by specificity and then by source order. Matching
// goes from the right, as browsers do: rules are bucketed by the rightmost compound and by one
// ancestor key, and a Bloom filter of each element's ancestors turns most chains away unread.

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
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
    // ' ' for descendant, '>' for child. A string holds the few of a selector without allocating.
    std::vector<CssCompound> compounds;
    std::string combinators;
    int specificity = 0;  // ids * 10000 + classes * 100 + types
};

// The keys an element's ancestors hold (css_matching.cpp).
struct CssAncestry;

class StyleSheet {
public:
    // The most matching work one document's sheets may ask for, in steps: one for a key looked
    // up, a rule offered to an element or a compound tested, eight for a rule that matches and
    // sixteen for each declaration it hands out. Sheets of real documents take a few dozen per
    // element; a sheet and a document made to multiply each other would otherwise cost minutes.
    static constexpr std::size_t kMaxMatchingSteps = 50'000'000;

    // Adds the rules of one sheet after those already held. Rules whose selector this
    // subset does not understand are dropped, as a browser drops invalid rules.
    void add(std::string_view css);
    bool empty() const { return rules_.empty(); }
    // Declarations of matching rules, lowest precedence first. Throws ParseError naming the
    // limit once the matching done for the document passes kMaxMatchingSteps.
    std::vector<const CssDeclaration*> matchingDeclarations(const SourceElement& element) const;

private:
    // Rules whose selectors are written alike share one matching test.
    // Its rules are chained through the rules themselves and its ancestor keys lie in one pool
    // for the sheet, so that a sheet of many selectors allocates little per selector.
    struct Selector {
        CssSelector selector;
        std::size_t firstRule = kNoRule, lastRule = kNoRule;  // in source order
        std::size_t ruleCount = 0;
        std::size_t declarations = 0;  // of all its rules
        // ancestorKeyPool_[ancestorKeysBegin, ancestorKeysEnd): what the element's ancestors
        // must hold between them.
        std::size_t ancestorKeysBegin = 0, ancestorKeysEnd = 0;
    };
    static constexpr std::size_t kNoRule = std::size_t(-1);
    // One selector of a rule; the selectors of one rule share its declaration block.
    struct Rule {
        std::size_t selector;
        std::size_t block;
        std::size_t nextOfSelector = kNoRule;  // the next rule written with the same selector
    };
    // The selectors of one rightmost key, by the rarest key of their ancestor compounds (an id,
    // else a class, else an element name): an element meets only those whose key one of its
    // ancestors holds. Selectors without such a key meet every element of the bucket.
    struct Bucket {
        std::vector<std::size_t> anyAncestors;
        // One entry per selector rather than a list per key: most keys name one selector.
        std::unordered_multimap<std::uint64_t, std::size_t> byAncestorKey;
    };

    void reserveSelectors(std::size_t more);
    void addRule(CssSelector selector, std::size_t block);
    void index(std::size_t selector);
    void offerBucket(const Bucket& bucket, const CssAncestry& ancestry, std::vector<std::size_t>& out) const;
    bool selectorMatches(const Selector& selector, const CssAncestry& ancestry, const SourceElement& element) const;
    void charge(std::size_t steps) const;

    std::vector<Rule> rules_;
    // Deques: a sheet of many rules grows them without moving what they hold.
    std::deque<Selector> selectors_;
    std::deque<std::vector<CssDeclaration>> blocks_;
    std::vector<std::uint64_t> ancestorKeyPool_;
    std::unordered_map<std::string, std::size_t> selectorByText_;
    // Selectors by the key of their rightmost compound: its id, else its first class, else its
    // element name; the rest match any element. An element meets only the buckets of its own
    // id, classes and name, so a large sheet over a large document costs no product of both.
    std::unordered_map<std::uint64_t, Bucket> byRightmostKey_;
    Bucket universal_;
    mutable std::size_t steps_ = 0;
};

}  // namespace qv::svgdoc
