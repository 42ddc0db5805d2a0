// Which rules of a style sheet apply to an element, and in which order. Matching runs from the
// rightmost compound leftwards, as browsers match: the sheet hands an element only the selectors
// filed under its own keys and under a key one of its ancestors holds, a Bloom filter of the
// ancestors' keys turns away most of the rest without walking the tree, and a chain that cannot
// match higher up stops at once instead of trying every ancestor again. What is left is counted,
// so no document can make the matching run without end.

#include "vec/svgdoc/css.h"

#include <algorithm>
#include <array>
#include <optional>

#include "vec/svgdoc/parse_options.h"

namespace qv::svgdoc {

// The keys of every ancestor of one element: exactly, for looking buckets up, and as a Bloom
// filter, for the selectors' own checks.
struct CssAncestry {
    std::vector<std::uint64_t> keys;  // sorted, distinct
    // 1,024 bits, two per key: with the few dozen keys of a real ancestry, under one selector
    // key in a thousand passes falsely.
    std::array<std::uint64_t, 16> bloom{};

    static std::pair<unsigned, unsigned> bloomBits(std::uint64_t key) {
        const std::uint64_t mixed = key * 0x9E3779B97F4A7C15ull;
        return {unsigned(mixed >> 54), unsigned(mixed >> 44) & 1023u};
    }
    void add(std::uint64_t key) {
        const auto [a, b] = bloomBits(key);
        bloom[a / 64] |= 1ull << (a % 64);
        bloom[b / 64] |= 1ull << (b % 64);
    }
    bool mayHold(std::uint64_t key) const {
        const auto [a, b] = bloomBits(key);
        return (bloom[a / 64] >> (a % 64) & 1) && (bloom[b / 64] >> (b % 64) & 1);
    }
    bool holds(std::uint64_t key) const { return std::binary_search(keys.begin(), keys.end(), key); }
};

namespace {

// A key names an element name, an id or a class; its kind is hashed with it, so that an element
// named "a" and a class "a" never meet.
enum class KeyKind : unsigned char { type = 't', id = '#', className = '.' };

std::uint64_t keyOf(KeyKind kind, std::string_view name) {
    std::uint64_t hash = 0xcbf29ce484222325ull;  // FNV-1a
    const auto mix = [&](unsigned char c) { hash = (hash ^ c) * 0x100000001b3ull; };
    mix(static_cast<unsigned char>(kind));
    for (const char c : name) mix(static_cast<unsigned char>(c));
    return hash;
}

bool namesAnyElement(const std::string& type) { return type.empty() || type == "*"; }

void sortDistinct(std::vector<std::uint64_t>& keys) {
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

void appendElementKeys(const SourceElement& element, std::vector<std::uint64_t>& out) {
    if (!element.name.empty()) out.push_back(keyOf(KeyKind::type, element.name));
    if (!element.id().empty()) out.push_back(keyOf(KeyKind::id, element.id()));
    for (const auto& cls : element.classes) out.push_back(keyOf(KeyKind::className, cls));
}

void appendCompoundKeys(const CssCompound& compound, std::vector<std::uint64_t>& out) {
    if (!namesAnyElement(compound.type)) out.push_back(keyOf(KeyKind::type, compound.type));
    if (!compound.id.empty()) out.push_back(keyOf(KeyKind::id, compound.id));
    for (const auto& cls : compound.classes) out.push_back(keyOf(KeyKind::className, cls));
}

// The rarest key a compound names: its id, else its first class, else its element name; with
// how rare (0 for an id, 2 for a name).
std::optional<std::pair<int, std::uint64_t>> telling(const CssCompound& compound) {
    if (!compound.id.empty()) return std::pair{0, keyOf(KeyKind::id, compound.id)};
    if (!compound.classes.empty()) return std::pair{1, keyOf(KeyKind::className, compound.classes.front())};
    if (!namesAnyElement(compound.type)) return std::pair{2, keyOf(KeyKind::type, compound.type)};
    return std::nullopt;
}

// The rarest key among the compounds left of the rightmost one, which the element's ancestors
// must hold.
std::optional<std::uint64_t> ancestorAnchor(const CssSelector& selector) {
    std::optional<std::pair<int, std::uint64_t>> best;
    for (std::size_t i = selector.compounds.size() - 1; i-- > 0;) {
        const auto key = telling(selector.compounds[i]);
        if (key && (!best || key->first < best->first)) best = key;
    }
    if (!best) return std::nullopt;
    return best->second;
}

// The selector as one text, so that rules written alike share one selector.
std::string canonicalText(const CssSelector& selector) {
    std::string out;
    for (std::size_t i = 0; i < selector.compounds.size(); ++i) {
        if (i > 0) out += selector.combinators[i - 1];
        const CssCompound& compound = selector.compounds[i];
        out += compound.type;
        if (!compound.id.empty()) out += "#" + compound.id;
        for (const auto& cls : compound.classes) out += "." + cls;
        for (const auto& attribute : compound.attributes) out += "[" + attribute + "]";
        if (compound.firstChild) out += ":first-child";
    }
    return out;
}

// A rule that matches is sorted into the cascade and each of its declarations applied there,
// which costs several times what a key lookup or a compound test does: a declaration is read
// from wherever its rule's block lies, which in a large sheet is seldom in any cache.
constexpr std::size_t kStepsPerMatchedRule = 8;
constexpr std::size_t kStepsPerDeclaration = 16;

void chargeSteps(std::size_t& steps, std::size_t more) {
    steps += more;
    if (steps > StyleSheet::kMaxMatchingSteps) {
        throw ParseError("the document's style rules take more than " +
                         std::to_string(StyleSheet::kMaxMatchingSteps) + " steps to match");
    }
}

bool compoundMatches(const CssCompound& compound, const SourceElement& element) {
    if (!namesAnyElement(compound.type) && compound.type != element.name) return false;
    if (!compound.id.empty() && compound.id != element.id()) return false;
    for (const auto& cls : compound.classes) {
        if (std::find(element.classes.begin(), element.classes.end(), cls) == element.classes.end()) return false;
    }
    for (const auto& attribute : compound.attributes) {
        if (!element.attribute(attribute)) return false;
    }
    if (compound.firstChild && element.previousElement != nullptr) return false;
    return true;
}

enum class ChainMatch {
    matches,
    failsHere,   // another ancestor may still do
    failsAbove,  // no ancestor further up can: the search ran out of ancestors
};

// Matches compounds[0..index] with compounds[index] on `element`, walking up the ancestors.
// A descendant search that reaches the root without a match fails for every higher start as
// well, since those see fewer ancestors, so it ends the whole match at once.
ChainMatch matchFrom(const CssSelector& selector, std::size_t index, const SourceElement& element,
                     std::size_t& steps) {
    chargeSteps(steps, 1);
    if (!compoundMatches(selector.compounds[index], element)) return ChainMatch::failsHere;
    if (index == 0) return ChainMatch::matches;
    if (selector.combinators[index - 1] == '>') {
        return element.parent ? matchFrom(selector, index - 1, *element.parent, steps) : ChainMatch::failsAbove;
    }
    for (const SourceElement* ancestor = element.parent; ancestor; ancestor = ancestor->parent) {
        const ChainMatch outcome = matchFrom(selector, index - 1, *ancestor, steps);
        if (outcome != ChainMatch::failsHere) return outcome;
    }
    return ChainMatch::failsAbove;
}

}  // namespace

void StyleSheet::charge(std::size_t steps) const { chargeSteps(steps_, steps); }

void StyleSheet::reserveSelectors(std::size_t more) {
    selectorByText_.reserve(selectorByText_.size() + more);
    rules_.reserve(rules_.size() + more);
}

void StyleSheet::addRule(CssSelector selector, std::size_t block) {
    const auto [entry, fresh] = selectorByText_.try_emplace(canonicalText(selector), selectors_.size());
    if (fresh) {
        std::vector<std::uint64_t> ancestorKeys;
        for (std::size_t i = 0; i + 1 < selector.compounds.size(); ++i) {
            appendCompoundKeys(selector.compounds[i], ancestorKeys);
        }
        sortDistinct(ancestorKeys);
        Selector shared{std::move(selector)};
        shared.ancestorKeysBegin = ancestorKeyPool_.size();
        ancestorKeyPool_.insert(ancestorKeyPool_.end(), ancestorKeys.begin(), ancestorKeys.end());
        shared.ancestorKeysEnd = ancestorKeyPool_.size();
        selectors_.push_back(std::move(shared));
        index(selectors_.size() - 1);
    }
    Selector& shared = selectors_[entry->second];
    const std::size_t rule = rules_.size();
    rules_.push_back({entry->second, block});
    if (shared.lastRule == kNoRule) shared.firstRule = rule;
    else rules_[shared.lastRule].nextOfSelector = rule;
    shared.lastRule = rule;
    ++shared.ruleCount;
    shared.declarations += blocks_[block].size();
}

void StyleSheet::index(std::size_t selector) {
    const CssSelector& parsed = selectors_[selector].selector;
    const auto rightmost = telling(parsed.compounds.back());
    Bucket& bucket = rightmost ? byRightmostKey_[rightmost->second] : universal_;
    if (const auto anchor = ancestorAnchor(parsed)) bucket.byAncestorKey.emplace(*anchor, selector);
    else bucket.anyAncestors.push_back(selector);
}

// Adds the bucket's selectors whose ancestor key the ancestry holds, walking whichever of the
// two is shorter.
void StyleSheet::offerBucket(const Bucket& bucket, const CssAncestry& ancestry, std::vector<std::size_t>& out) const {
    charge(1 + bucket.anyAncestors.size());
    out.insert(out.end(), bucket.anyAncestors.begin(), bucket.anyAncestors.end());
    if (bucket.byAncestorKey.size() < ancestry.keys.size()) {
        charge(bucket.byAncestorKey.size());
        for (const auto& [key, selector] : bucket.byAncestorKey) {
            if (ancestry.holds(key)) out.push_back(selector);
        }
        return;
    }
    charge(ancestry.keys.size());
    for (const std::uint64_t key : ancestry.keys) {
        const auto [first, last] = bucket.byAncestorKey.equal_range(key);
        for (auto it = first; it != last; ++it) {
            charge(1);
            out.push_back(it->second);
        }
    }
}

bool StyleSheet::selectorMatches(const Selector& selector, const CssAncestry& ancestry,
                                 const SourceElement& element) const {
    charge(selector.ancestorKeysEnd - selector.ancestorKeysBegin);
    for (std::size_t i = selector.ancestorKeysBegin; i < selector.ancestorKeysEnd; ++i) {
        if (!ancestry.mayHold(ancestorKeyPool_[i])) return false;
    }
    return matchFrom(selector.selector, selector.selector.compounds.size() - 1, element, steps_) ==
           ChainMatch::matches;
}

std::vector<const CssDeclaration*> StyleSheet::matchingDeclarations(const SourceElement& element) const {
    if (rules_.empty()) return {};
    CssAncestry ancestry;
    for (const SourceElement* ancestor = element.parent; ancestor; ancestor = ancestor->parent) {
        appendElementKeys(*ancestor, ancestry.keys);
    }
    std::vector<std::uint64_t> own;
    appendElementKeys(element, own);
    charge(ancestry.keys.size() + own.size());
    sortDistinct(ancestry.keys);
    for (const std::uint64_t key : ancestry.keys) ancestry.add(key);
    sortDistinct(own);

    std::vector<std::size_t> candidates;
    offerBucket(universal_, ancestry, candidates);
    for (const std::uint64_t key : own) {
        if (const auto it = byRightmostKey_.find(key); it != byRightmostKey_.end()) {
            offerBucket(it->second, ancestry, candidates);
        }
    }

    std::vector<const Selector*> hits;
    std::size_t ruleCount = 0, declarationCount = 0;
    for (const std::size_t index : candidates) {
        const Selector& selector = selectors_[index];
        if (!selectorMatches(selector, ancestry, element)) continue;
        // The rules and the declarations they hand out, charged before any is sorted.
        charge(kStepsPerMatchedRule * selector.ruleCount + kStepsPerDeclaration * selector.declarations);
        hits.push_back(&selector);
        ruleCount += selector.ruleCount;
        declarationCount += selector.declarations;
    }

    // By specificity, then source order, which is the order of the rules. Each selector's rules
    // are in source order already, so only selectors of equal specificity need their rules sorted
    // together.
    std::stable_sort(hits.begin(), hits.end(), [](const Selector* a, const Selector* b) {
        return a->selector.specificity < b->selector.specificity;
    });
    std::vector<std::size_t> matched;
    matched.reserve(ruleCount);
    for (auto group = hits.begin(); group != hits.end();) {
        const auto groupEnd = std::find_if(group, hits.end(), [&](const Selector* selector) {
            return selector->selector.specificity != (*group)->selector.specificity;
        });
        const std::size_t start = matched.size();
        for (auto it = group; it != groupEnd; ++it) {
            for (std::size_t rule = (*it)->firstRule; rule != kNoRule; rule = rules_[rule].nextOfSelector) {
                matched.push_back(rule);
            }
        }
        if (groupEnd - group > 1) std::sort(matched.begin() + std::ptrdiff_t(start), matched.end());
        group = groupEnd;
    }
    std::vector<const CssDeclaration*> out;
    out.reserve(declarationCount);
    for (const std::size_t rule : matched) {
        for (const auto& declaration : blocks_[rules_[rule].block]) out.push_back(&declaration);
    }
    return out;
}

}  // namespace qv::svgdoc
