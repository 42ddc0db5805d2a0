/*
 * Reads what the fabrication steps need from a parsed SVG. It collects the view box and counts of
 * visible use, image and text elements. For each visible text it also records its source markup
 * made standalone, its ancestors' transforms and the resource elements it refers to.
 * normalize_parse_xml parses and refuses DTDs, then read_xml_facts reads the root's view box.
 * svg_dom_visible_elements pairs each text element with its byte range in the source by document
 * order before visit walks the tree. The style tree for computed text styles is parsed at the
 * first text and shared through Walk.
 */
#include "vec/fabrication/xml_facts.h"

#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <charconv>
#include <cstdlib>
#include <map>

#include "base/svg/text_utils.h"
#include "base/strings/strings.h"
#include "vec/fabrication/markup_scan.h"
#include "vec/fabrication/text_copy.h"
#include "vec/svgdoc/source_tree.h"
#include "vec/svgdoc/style.h"

namespace qv::fabrication {
namespace {

// Only the first display and the first visibility attribute count, compared after trimming ASCII
// space and lowering case. A style attribute is not read, and visibility collapse does not hide.
bool is_hidden(const XMLElement& element) {
    bool display_seen = false, visibility_seen = false;
    for (const auto& a : element.attributes()) {
        if (a.name == "display" && !display_seen) {
            display_seen = true;
            if (strings::toLower(strings::trimAsciiSpace(a.value)) == "none") return true;
        } else if (a.name == "visibility" && !visibility_seen) {
            visibility_seen = true;
            if (strings::toLower(strings::trimAsciiSpace(a.value)) == "hidden") return true;
        }
    }
    return false;
}

// Start and end offsets of every text element's markup in document order.
std::vector<std::pair<size_t, size_t>> text_element_ranges(std::string_view s) {
    // Only outermost text elements get a range, ending at the close that empties the stack. Nested
    // texts and stray closing tags add none, which matches number_text_elements not descending
    // into a text. Prefixed names count by their local part.
    std::vector<std::pair<size_t, size_t>> ranges;
    std::vector<size_t> open;  // starts of text elements not yet closed
    auto local_is_text = [](std::string_view name) {
        auto colon = name.rfind(':');
        return (colon == std::string_view::npos ? name : name.substr(colon + 1)) == "text";
    };
    scan_tags(s, [&](const ScannedTag& tag) {
        if (!local_is_text(tag.name)) return;
        if (tag.closing) {
            if (!open.empty()) {
                if (open.size() == 1) ranges.emplace_back(open.back(), tag.end);
                open.pop_back();
            }
        } else if (tag.empty) {
            if (open.empty()) ranges.emplace_back(tag.start, tag.end);
        } else {
            open.push_back(tag.start);
        }
    });
    // Sorted by start, so index i pairs with the i-th text in document order.
    std::sort(ranges.begin(), ranges.end());
    return ranges;
}

// Elements that draw nothing where they stand: what lies in them is drawn only by reference.
bool is_resource_container(std::string_view name) {
    // Adds symbol, marker and filter to what visit skips, so a text in a symbol is counted and a
    // reference to something in a symbol is still carried.
    for (const char* container : {"defs", "symbol", "clipPath", "mask", "pattern", "marker", "linearGradient",
                                  "radialGradient", "filter"})
        if (name == container) return true;
    return false;
}

bool drawn_only_by_reference(XMLElement element) {
    for (; element; element = element.parent())
        if (is_resource_container(element.localName())) return true;
    return false;
}

bool is_inside(XMLElement element, const XMLElement& ancestor) {
    for (; element; element = element.parent())
        if (element == ancestor) return true;
    return false;
}

// The source's style tree and sheets, read only once a document turns out to carry text.
struct SourceStyles {
    std::optional<svgdoc::SourceTree> tree;
    std::optional<svgdoc::StyleResolver> resolver;
    // Set when parsing threw, so later texts do not parse again.
    bool failed = false;
};

struct Walk {
    std::string_view source;
    SvgXmlFacts& facts;
    // Keyed by the libxml node of each text, filled by the pairing done before the walk.
    std::map<const void*, std::pair<size_t, size_t>> text_ranges;
    std::vector<std::string> ancestor_transforms;  // of the elements being walked, outermost first
    SourceStyles styles;
    std::map<std::string, XMLElement, std::less<>> ids;  // filled at the first reference
    // Ids already carried; a repeated mention or a reference cycle stops here.
    std::set<std::string, std::less<>> carried_references;
};

const SourceStyles& source_styles(Walk& walk) {
    auto& styles = walk.styles;
    if (!styles.tree && !styles.failed) {
        try {
            styles.tree.emplace(svgdoc::SourceTree::parse(walk.source));
            styles.resolver.emplace(*styles.tree);
        } catch (const std::exception&) {
            styles.failed = true;  // the text is then carried with its own attributes only
        }
    }
    return styles;
}

// The style the element's parent computes to, from the root down.
svgdoc::ComputedStyle parent_style(const svgdoc::SourceElement& element, const svgdoc::StyleResolver& resolver) {
    std::vector<const svgdoc::SourceElement*> chain;
    // The chain runs from the parent up to the root and is computed back down, each element
    // inheriting from the one above; the root inherits a default style.
    for (const auto* e = element.parent; e; e = e->parent) chain.push_back(e);
    svgdoc::ComputedStyle style;
    for (auto e = chain.rbegin(); e != chain.rend(); ++e) style = resolver.compute(**e, style, 96);
    return style;
}

// The same element in the style tree: the child with the same place among its siblings, from
// the root down, both trees holding every element in document order.
const svgdoc::SourceElement* styled_counterpart(const XMLElement& element, const svgdoc::SourceTree& tree) {
    // For example, the second child of the root's first child records places 1 then 0, read back
    // from the style root as children[0] then children[1]. A place beyond the style tree's
    // children gives null.
    std::vector<size_t> places;
    XMLElement e = element;
    for (XMLElement parent = e.parent(); parent; e = parent, parent = parent.parent()) {
        const auto siblings = parent.childElements();
        places.push_back(static_cast<size_t>(std::find(siblings.begin(), siblings.end(), e) - siblings.begin()));
    }
    const svgdoc::SourceElement* styled = &tree.root();
    for (auto place = places.rbegin(); place != places.rend(); ++place) {
        const auto children = styled->childElements();
        if (*place >= children.size()) return nullptr;
        styled = children[*place];
    }
    return styled;
}

void index_ids(const XMLElement& element, std::map<std::string, XMLElement, std::less<>>& ids) {
    // try_emplace keeps the first element in document order when an id repeats.
    if (auto id = element.attribute("id")) ids.try_emplace(*id, element);
    for (const auto& child : element.childElements()) index_ids(child, ids);
}

// What the text refers to and no reader of the rebuilt document would find: elements drawn
// only by reference (a path in defs that a textPath follows, a gradient), with what they refer
// to in turn. Elements drawn where they stand are rebuilt as shapes under their own ids.
void carry_references(const XMLElement& text, Walk& walk) {
    // Ids are taken last-found first, and each carried target's own references join the queue.
    std::vector<std::string> pending = referenced_ids(text);
    if (pending.empty()) return;
    if (walk.ids.empty()) {
        XMLElement top = text;
        while (top.parent()) top = top.parent();
        index_ids(top, walk.ids);
    }
    while (!pending.empty()) {
        const std::string id = std::move(pending.back());
        pending.pop_back();
        const auto found = walk.ids.find(id);
        if (found == walk.ids.end() || walk.carried_references.contains(id)) continue;
        const XMLElement& target = found->second;
        // A target inside the text travels in its markup, and a target drawn where it stands is
        // rebuilt as a shape, so neither is copied.
        if (is_inside(target, text) || !drawn_only_by_reference(target)) continue;
        walk.carried_references.insert(id);
        walk.facts.text_references.push_back(standalone_element_markup(target));
        for (auto& further : referenced_ids(target)) pending.push_back(std::move(further));
    }
}

std::string standalone_text(const XMLElement& text, std::string_view markup, Walk& walk) {
    const SourceStyles& styles = source_styles(walk);
    if (!styles.tree) return standalone_text_markup(markup, text, nullptr);
    TextStyleSource style;
    style.element = styled_counterpart(text, *styles.tree);
    // Without a style tree, or when the positional counterpart is missing or not a text, the
    // markup gets only its namespace declarations.
    if (!style.element || style.element->name != "text") return standalone_text_markup(markup, text, nullptr);
    style.resolver = &*styles.resolver;
    style.parent = parent_style(*style.element, *styles.resolver);
    return standalone_text_markup(markup, text, &style);
}

void visit(const XMLElement& element, Walk& walk) {
    // A hidden element hides its whole subtree, so nothing under it is counted.
    if (is_hidden(element)) return;
    const std::string name = element.localName();
    if (name == "defs" || name == "mask" || name == "pattern" || name == "clipPath" || name == "linearGradient" ||
        name == "radialGradient")
        return;
    if (name == "text") {
        // Every visible text is counted, but its source and transforms are recorded only when
        // pairing found its range. This keeps text_sources and text_ancestor_transforms index for
        // index. Its children are not walked, so a use or image inside a text is not counted.
        ++walk.facts.text_count;
        if (auto it = walk.text_ranges.find(element.raw()); it != walk.text_ranges.end()) {
            const std::string_view markup = walk.source.substr(it->second.first, it->second.second - it->second.first);
            walk.facts.text_sources.push_back(standalone_text(element, markup, walk));
            walk.facts.text_ancestor_transforms.push_back(walk.ancestor_transforms);
            carry_references(element, walk);
        }
        return;
    }
    if (name == "use") ++walk.facts.use_count;
    if (name == "image") ++walk.facts.image_count;
    // the tree reads no transform on svg elements, so neither do the ancestors kept here
    const auto transform = name == "svg" ? std::nullopt : element.attribute("transform");
    // Pushed for the children and popped after, so the stack holds only the current ancestors'
    // transforms.
    if (transform) walk.ancestor_transforms.push_back(*transform);
    for (const auto& child : element.childElements()) visit(child, walk);
    if (transform) walk.ancestor_transforms.pop_back();
}

void number_text_elements(const XMLElement& element, std::vector<const void*>& order) {
    // Descends into hidden and resource content too, as the source scan does, but not into a text.
    for (const auto& child : element.childElements()) {
        if (child.localName() == "text")
            order.push_back(child.raw());
        else
            number_text_elements(child, order);
    }
}

}  // namespace

std::optional<ViewBox> parse_viewbox_numbers(std::string_view text) {
    const auto parsed = svgtext::parseListNumbers(text);
    // Four or more numbers pass, and only the first four are used; !(x > 0) also refuses NaN.
    if (!parsed || parsed->size() < 4) return std::nullopt;
    const std::vector<double>& numbers = *parsed;
    if (!(numbers[2] > 0) || !(numbers[3] > 0)) return std::nullopt;
    return ViewBox{numbers[0], numbers[1], numbers[2], numbers[3]};
}

void svg_dom_visible_elements(const XMLElement& element, std::string_view source, SvgXmlFacts& facts) {
    Walk walk{source, facts, {}, {}, {}, {}, {}};
    // pair every text element of the document with its markup by document order
    XMLElement top = element;
    while (top.parent()) top = top.parent();
    std::vector<const void*> order;
    // Numbering starts at the document's top even when the walk starts lower, because the ranges
    // cover the whole source. If the counts differ, nothing is paired, and texts are counted
    // without markup.
    if (top.localName() == "text") order.push_back(top.raw());
    else number_text_elements(top, order);
    const auto ranges = text_element_ranges(source);
    if (ranges.size() == order.size())
        for (size_t i = 0; i < order.size(); ++i) walk.text_ranges[order[i]] = ranges[i];
    visit(element, walk);
}

bool svg_dom_collect_drawables(const XMLElement& element, std::set<std::string>& kinds,
                               std::set<std::string>& layer_ids) {
    if (is_hidden(element)) return false;
    const std::string name = element.localName();
    if (name == "defs" || name == "mask" || name == "style" || name == "pattern" || name == "clipPath" ||
        name == "linearGradient" || name == "radialGradient")
        return false;
    if (name == "path" || name == "rect" || name == "circle" || name == "ellipse" || name == "line" ||
        name == "polyline" || name == "polygon" || name == "text") {
        kinds.insert(name);
        return true;
    }
    bool any = false;
    // |= keeps walking after the first drawable, so every kind is collected.
    for (const auto& child : element.childElements()) any |= svg_dom_collect_drawables(child, kinds, layer_ids);
    if (name == "g" && any) {
        if (auto id = element.attribute("id")) {
            // A g becomes a layer only when it holds a visible drawable and has an id. The id is
            // trimmed of whitespace, and one made only of whitespace is dropped.
            const char* spaces = " \t\n\r\f\v";
            auto start = id->find_first_not_of(spaces);
            if (start != std::string::npos) layer_ids.insert(id->substr(start, id->find_last_not_of(spaces) - start + 1));
        }
    }
    return any;
}

SvgXmlFacts read_xml_facts(const XMLDocument& document, std::string_view source) {
    SvgXmlFacts facts;
    const XMLElement root = document.root();
    if (!root) return facts;
    if (auto vb = root.attribute("viewBox")) {
        if (auto box = parse_viewbox_numbers(*vb)) {
            facts.view_box = box;
            // An offset counts when x or y exceeds 0.001 in size; an unparsable view box leaves
            // both facts unset.
            facts.view_box_offset = std::max(std::fabs(box->x), std::fabs(box->y)) > 0.001;
        }
    }
    svg_dom_visible_elements(root, source, facts);
    return facts;
}

ParsedXml normalize_parse_xml(std::string_view svg_text) {
    ParsedXml parsed;
    try {
        parsed.document = XMLDocument::parse(svg_text);
    } catch (const XMLParseError& error) {
        throw XmlFactsError(std::string("SVG XML parse failed: ") + error.what());
    }
    // A document carrying a document type (libxml's internal subset) is refused, so its entity
    // declarations never reach the facts.
    if (parsed.document.raw() && parsed.document.raw()->intSubset)
        throw XmlFactsError("SVG XML parse failed: XML with DTD detected");
    if (!parsed.document.root()) throw XmlFactsError("SVG XML parse failed: no root element");
    // The same text goes on because the paired ranges are offsets into it.
    parsed.facts = read_xml_facts(parsed.document, svg_text);
    return parsed;
}

}  // namespace qv::fabrication
