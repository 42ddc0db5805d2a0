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

namespace qv::fabrication {
namespace {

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
    std::vector<std::pair<size_t, size_t>> ranges;
    std::vector<size_t> open;  // starts of text elements not yet closed
    auto is_name_char = [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-' || c == '.' || c == ':' ||
               static_cast<unsigned char>(c) >= 0x80;
    };
    auto local_is_text = [](std::string_view name) {
        auto colon = name.rfind(':');
        return (colon == std::string_view::npos ? name : name.substr(colon + 1)) == "text";
    };
    size_t i = 0;
    while ((i = s.find('<', i)) != std::string_view::npos) {
        auto skip_to = [&](std::string_view terminator) {
            auto end = s.find(terminator, i);
            i = end == std::string_view::npos ? s.size() : end + terminator.size();
        };
        if (s.substr(i, 4) == "<!--") { skip_to("-->"); continue; }
        if (s.substr(i, 9) == "<![CDATA[") { skip_to("]]>"); continue; }
        if (s.substr(i, 2) == "<?") { skip_to("?>"); continue; }
        if (s.substr(i, 2) == "<!") { skip_to(">"); continue; }
        const bool closing = i + 1 < s.size() && s[i + 1] == '/';
        size_t name_start = i + (closing ? 2 : 1), name_end = name_start;
        while (name_end < s.size() && is_name_char(s[name_end])) ++name_end;
        const std::string_view name = s.substr(name_start, name_end - name_start);
        // find the tag's end, honouring quoted attribute values
        size_t j = name_end;
        char quote = 0;
        for (; j < s.size(); ++j) {
            if (quote) {
                if (s[j] == quote) quote = 0;
            } else if (s[j] == '"' || s[j] == '\'') {
                quote = s[j];
            } else if (s[j] == '>') {
                break;
            }
        }
        const size_t tag_end = std::min(j + 1, s.size());
        if (local_is_text(name)) {
            if (closing) {
                if (!open.empty()) {
                    if (open.size() == 1) ranges.emplace_back(open.back(), tag_end);
                    open.pop_back();
                }
            } else if (j > 0 && s[j - 1] == '/') {
                if (open.empty()) ranges.emplace_back(i, tag_end);
            } else {
                open.push_back(i);
            }
        }
        i = tag_end;
    }
    std::sort(ranges.begin(), ranges.end());
    return ranges;
}

struct Walk {
    std::string_view source;
    SvgXmlFacts& facts;
    std::map<const void*, std::pair<size_t, size_t>> text_ranges;
    std::vector<std::string> ancestor_transforms;  // of the elements being walked, outermost first
};

void visit(const XMLElement& element, Walk& walk) {
    if (is_hidden(element)) return;
    const std::string name = element.localName();
    if (name == "defs" || name == "mask" || name == "pattern" || name == "clipPath" || name == "linearGradient" ||
        name == "radialGradient")
        return;
    if (name == "text") {
        ++walk.facts.text_count;
        if (auto it = walk.text_ranges.find(element.raw()); it != walk.text_ranges.end()) {
            walk.facts.text_sources.emplace_back(walk.source.substr(it->second.first, it->second.second - it->second.first));
            walk.facts.text_ancestor_transforms.push_back(walk.ancestor_transforms);
        }
        return;
    }
    if (name == "use") ++walk.facts.use_count;
    if (name == "image") ++walk.facts.image_count;
    // the tree reads no transform on svg elements, so neither do the ancestors kept here
    const auto transform = name == "svg" ? std::nullopt : element.attribute("transform");
    if (transform) walk.ancestor_transforms.push_back(*transform);
    for (const auto& child : element.childElements()) visit(child, walk);
    if (transform) walk.ancestor_transforms.pop_back();
}

void number_text_elements(const XMLElement& element, std::vector<const void*>& order) {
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
    if (!parsed || parsed->size() < 4) return std::nullopt;
    const std::vector<double>& numbers = *parsed;
    if (!(numbers[2] > 0) || !(numbers[3] > 0)) return std::nullopt;
    return ViewBox{numbers[0], numbers[1], numbers[2], numbers[3]};
}

void svg_dom_visible_elements(const XMLElement& element, std::string_view source, SvgXmlFacts& facts) {
    Walk walk{source, facts, {}};
    // pair every text element of the document with its markup by document order
    XMLElement top = element;
    while (top.parent()) top = top.parent();
    std::vector<const void*> order;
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
    for (const auto& child : element.childElements()) any |= svg_dom_collect_drawables(child, kinds, layer_ids);
    if (name == "g" && any) {
        if (auto id = element.attribute("id")) {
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
    if (parsed.document.raw() && parsed.document.raw()->intSubset)
        throw XmlFactsError("SVG XML parse failed: XML with DTD detected");
    if (!parsed.document.root()) throw XmlFactsError("SVG XML parse failed: no root element");
    parsed.facts = read_xml_facts(parsed.document, svg_text);
    return parsed;
}

}  // namespace qv::fabrication
