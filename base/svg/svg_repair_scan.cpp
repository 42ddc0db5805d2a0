// The text steps of repair: they work on text that need not be well-formed XML yet.
#include <set>
#include <vector>

#include "base/regex/regex.h"
#include "base/svg/svg_repair.h"
#include "base/strings/strings.h"

namespace qv::SVGRepair {

namespace {

// Matches only the opening of a root candidate, case-insensitively; the word boundary rejects a
// name such as "<svgx" but accepts "<SVG ".
const Regex& rootLocator() {
    static const Regex pattern(R"(<svg\b)", kRegexCaseless);
    return pattern;
}

// Comments, CDATA sections and processing instructions are whole alternatives, so an "<svg"
// written inside them is consumed as part of that match and never counted. DotAll lets them span
// lines. Self-closing roots also match the start-tag alternative and are told apart by their
// ending.
const Regex& rootScanner() {
    static const Regex pattern(R"(<!--.*?-->|<!\[CDATA\[.*?\]\]>|<\?.*?\?>|<svg\b[^>]*>|</svg\s*>)",
                               kRegexCaseless | kRegexDotAll);
    return pattern;
}

// Group 1 is the closing slash, group 2 the element name, group 3 the attribute text and group 4
// the self-closing slash. The lazy "[^<>]*?" keeps one match from running across a following '<'.
const Regex& tagScanner() {
    static const Regex pattern(R"(<!--.*?-->|<!\[CDATA\[.*?\]\]>|<\?.*?\?>|<(/)?([A-Za-z_][\w:.-]*)([^<>]*?)(/)?>)",
                               kRegexDotAll);
    return pattern;
}

// Matches opening and self-closing tags only, since a name cannot begin with '/'. For "<a x='1'/>"
// group 2 is " x='1'/", so the slash stays with the attribute text.
const Regex& startTagScanner() {
    static const Regex pattern(R"(<!--.*?-->|<!\[CDATA\[.*?\]\]>|<\?.*?\?>|<([A-Za-z_][\w:.-]*)([^<>]*?)>)",
                               kRegexDotAll);
    return pattern;
}

// Quoted strings and the non-element constructs are copied through unchanged by
// stripControlMarkers, so markers inside attribute values or comments survive.
const Regex& protectedSpanScanner() {
    static const Regex pattern(R"(<!--.*?-->|<!\[CDATA\[.*?\]\]>|<\?.*?\?>|"[^"]*"|'[^']*')", kRegexDotAll);
    return pattern;
}

// Each match includes the whitespace in front of the attribute, and group 1 is its name. Unquoted
// values do not match, so they stay in the text between matches.
const Regex& attributeScanner() {
    static const Regex pattern(R"(\s+([^\s=/>]+)\s*=\s*("[^"]*"|'[^']*'))", kRegexDotAll);
    return pattern;
}

// Markers 5 to 8 use U+2581 between words; 6 to 8 use U+FF5C as bars.
constexpr std::string_view kControlMarkers[] = {
    "<|det|>",
    "<|/det|>",
    "<|ref|>",
    "<|/ref|>",
    "<|end\u2581of\u2581sentence|>",
    "<\uFF5Cend\u2581of\u2581sentence\uFF5C>",
    "<\uFF5Csft\u2581begin\uFF5C>",
    "<\uFF5Csft\u2581end\uFF5C>",
};

// "<![" covers CDATA. The three prefixes are exactly the non-element alternatives shared by the
// scanners above.
bool isSkippedConstruct(std::string_view match) {
    return match.starts_with("<!--") || match.starts_with("<![") || match.starts_with("<?");
}

// Markers are removed one kind at a time, each pass working on the text left by the passes before
// it. A later marker formed by joining two pieces is therefore removed too, but an earlier one is
// not. Example: "a<|det|>b<|det|>" gives "ab" and adds 2 to count.
std::string cleanOutside(std::string_view stretch, std::int64_t& count) {
    std::string text(stretch);
    for (std::string_view marker : kControlMarkers) {
        std::size_t found = text.find(marker);
        // Without an occurrence, the rebuild and its allocation are skipped.
        if (found == std::string::npos) continue;
        std::string joined;
        std::size_t from = 0;
        while (found != std::string::npos) {
            joined.append(text, from, found - from);
            ++count;
            from = found + marker.size();
            found = text.find(marker, from);
        }
        joined.append(text, from, std::string::npos);
        text = std::move(joined);
    }
    return text;
}

} // namespace

// Returns the text from the first root candidate through its matching close, or nothing when there
// is no "<svg" at all. Nested roots are tracked by depth. Example: "x<svg><svg/></svg>y" raises
// the depth to 1 at "<svg>", ignores the inner "<svg/>" and ends at "</svg>" while the depth is 1,
// giving "<svg><svg/></svg>" flagged false.
ExtractedRoot extractSVGRoot(std::string_view text) {
    auto located = rootLocator().search(text);
    if (!located) return {};
    const std::size_t start = located->start;
    long depth = 0;
    std::size_t position = start;
    while (auto match = rootScanner().search(text, position)) {
        // Advances by at least one character, so the loop still ends if a match were empty.
        position = match->end > match->start ? match->end : match->end + 1;
        std::string_view found = match->text();
        if (isSkippedConstruct(found)) continue;
        // Five lowercased characters are enough to tell "</svg" from "<svg".
        std::string lower = strings::toLower(found.substr(0, 5));
        if (lower.starts_with("</svg")) {
            if (depth == 1) return {std::string(text.substr(start, match->end - start)), false};
            --depth;
        } else if (lower.starts_with("<svg")) {
            if (strings::trim(found).ends_with("/>")) {
                // A self-closing root at depth 0 is the whole document.
                if (depth == 0) return {std::string(text.substr(start, match->end - start)), false};
            } else {
                ++depth;
            }
        }
    }
    // No matching close was found, so everything from the root onward is returned and the second
    // value is set to true.
    return {std::string(text.substr(start)), true};
}

// Only the stretches between protected spans are cleaned, and count accumulates over all of them.
// A marker that straddles a span boundary stays in place.
StrippedMarkers stripControlMarkers(std::string_view text) {
    StrippedMarkers result;
    std::size_t position = 0;
    for (const RegexMatch& span : protectedSpanScanner().findAll(text)) {
        result.cleaned += cleanOutside(text.substr(position, span.start - position), result.count);
        result.cleaned += span.text();
        position = span.end;
    }
    result.cleaned += cleanOutside(text.substr(position), result.count);
    return result;
}

// Cuts the text just after its last '>', dropping a partial tag or trailing text, then appends
// closers for the tags still open, innermost first. Example: "<svg><g><path/><text>hi" keeps
// "<svg><g><path/><text>" and appends "</text></g></svg>".
std::string recoverTruncatedSVG(std::string_view text) {
    std::size_t last = text.rfind('>');
    // Text with no '>' at all holds no complete tag, so the blank document stands in for it.
    if (last == std::string_view::npos) return std::string(kBlankDocument);
    std::string_view kept = text.substr(0, last + 1);
    std::vector<std::string_view> open;
    for (const RegexMatch& tag : tagScanner().findAll(kept)) {
        if (isSkippedConstruct(tag.text()) || tag.has(4)) continue;
        std::string_view name = tag.group(2);
        if (!tag.has(1)) {
            open.push_back(name);
            continue;
        }
        // A closing tag pops back to the nearest open tag of the same name, case-sensitively. Any
        // tags opened inside it are discarded and get no closer. A closing tag with no matching
        // open tag is ignored.
        for (std::size_t i = open.size(); i > 0; --i) {
            if (open[i - 1] == name) {
                open.resize(i - 1);
                break;
            }
        }
    }
    std::string result(kept);
    for (auto name = open.rbegin(); name != open.rend(); ++name) {
        result += "</";
        result += *name;
        result += ">";
    }
    return result;
}

// Keeps the first occurrence of each attribute name in every start tag, comparing names
// case-sensitively, and counts the later ones it drops. Example: `<a x="1" y='2' x="3"/>` becomes
// `<a x="1" y='2'/>` and removed rises by 1.
DeduplicatedAttributes repairDuplicateAttributes(std::string_view text) {
    DeduplicatedAttributes result;
    std::size_t position = 0;
    for (const RegexMatch& tag : startTagScanner().findAll(text)) {
        // Text between tags is copied unchanged.
        result.cleaned.append(text.substr(position, tag.start - position));
        position = tag.end;
        std::string_view attributesText = tag.group(2);
        std::vector<RegexMatch> attributes;
        if (!isSkippedConstruct(tag.text()) && !attributesText.empty()) {
            attributes = attributeScanner().findAll(attributesText);
        }
        // With one attribute or none there can be no duplicate, so the tag is copied exactly as
        // written.
        if (attributes.size() <= 1) {
            result.cleaned.append(tag.text());
            continue;
        }
        std::string rebuilt;
        // Each view points into attributesText, which outlives this loop.
        std::set<std::string_view> seen;
        std::size_t inner = 0;
        for (const RegexMatch& attribute : attributes) {
            rebuilt.append(attributesText.substr(inner, attribute.start - inner));
            inner = attribute.end;
            // A dropped attribute takes its leading whitespace with it. Text between matches, such
            // as a trailing "/", is kept.
            if (!seen.insert(attribute.group(1)).second) {
                ++result.removed;
                continue;
            }
            rebuilt.append(attribute.text());
        }
        rebuilt.append(attributesText.substr(inner));
        result.cleaned += "<";
        result.cleaned += tag.group(1);
        result.cleaned += rebuilt;
        result.cleaned += ">";
    }
    result.cleaned.append(text.substr(position));
    return result;
}

} // namespace qv::SVGRepair
