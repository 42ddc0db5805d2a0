#include "vec/fabrication/text_copy.h"

#include <libxml/tree.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>
#include <set>
#include <utility>

#include "base/encoding/xml_escape.h"
#include "vec/fabrication/markup_scan.h"
#include "vec/fabrication/shape_writer.h"
#include "vec/svgdoc/source_tree.h"

namespace qv::fabrication {
namespace {

// The inherited properties that decide how text looks; a copy that lost its ancestors or the
// source's sheets would lose these.
constexpr std::array kCarriedProperties = {
    "color",          "direction",    "dominant-baseline", "fill",           "fill-opacity",
    "fill-rule",      "font-family",  "font-stretch",      "font-style",     "font-variant",
    "font-weight",    "letter-spacing", "paint-order",     "stroke",         "stroke-dasharray",
    "stroke-dashoffset", "stroke-linecap", "stroke-linejoin", "stroke-miterlimit", "stroke-opacity",
    "stroke-width",   "text-anchor",  "visibility",        "word-spacing",   "writing-mode",
};
constexpr double kCssPixelsPerInch = 96;

// The declarations of every namespace the subtree's names use but do not declare themselves,
// prefix and URI, in order of first use. The "xml" prefix is always bound and never declared.
std::vector<std::pair<std::string, std::string>> undeclared_namespaces(const xmlNode* top) {
    std::set<const xmlNs*> declared_inside;
    std::vector<const xmlNode*> pending{top};
    std::vector<const xmlNs*> used;
    while (!pending.empty()) {
        const xmlNode* node = pending.back();
        pending.pop_back();
        for (const xmlNs* ns = node->nsDef; ns; ns = ns->next) declared_inside.insert(ns);
        if (node->ns) used.push_back(node->ns);
        for (const xmlAttr* a = node->properties; a; a = a->next)
            if (a->ns) used.push_back(a->ns);
        // children pushed last first, so that first use follows document order
        std::vector<const xmlNode*> children;
        for (const xmlNode* child = node->children; child; child = child->next)
            if (child->type == XML_ELEMENT_NODE) children.push_back(child);
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    std::vector<std::pair<std::string, std::string>> needed;
    std::set<std::string> prefixes;
    for (const xmlNs* ns : used) {
        if (!ns->prefix || declared_inside.contains(ns)) continue;
        const std::string prefix = reinterpret_cast<const char*>(ns->prefix);
        if (prefix == "xml" || !prefixes.insert(prefix).second) continue;
        needed.emplace_back(prefix, ns->href ? reinterpret_cast<const char*>(ns->href) : "");
    }
    return needed;
}

std::string declarations_text(const std::vector<std::pair<std::string, std::string>>& namespaces) {
    std::string text;
    for (const auto& [prefix, uri] : namespaces) text += " xmlns:" + prefix + "=\"" + XmlText::escapeAttribute(uri) + "\"";
    return text;
}

// What the element's style attribute must add so that the copy computes as the source did: the
// carried values in which the two differ, the font size in pixels (relative sizes meant the
// source parent's size).
std::string missing_declarations(const svgdoc::ComputedStyle& source, const svgdoc::ComputedStyle& copy) {
    std::string text;
    const auto add = [&](std::string_view property, std::string_view value) {
        if (!text.empty()) text += ';';
        text += property;
        text += ':';
        text += value;
    };
    for (const char* property : kCarriedProperties) {
        const auto wanted = source.get(property);
        if (wanted && copy.get(property) != wanted) add(property, *wanted);
    }
    if (std::fabs(source.fontSize - copy.fontSize) > 1e-9) add("font-size", format_fixed(source.fontSize, 4) + "px");
    return text;
}

// The declarations to append for each element of the copy, in document order, the text first:
// the source and the copy (parsed on its own, without the source's sheets and ancestors) are
// computed side by side. Once an element has its additions, the copy's values equal the
// source's, so the copy's children inherit from the source's values.
std::vector<std::string> declarations_in_order(const TextStyleSource& source, const svgdoc::SourceElement& copy,
                                               const svgdoc::StyleResolver& copy_resolver) {
    struct Pending {
        const svgdoc::SourceElement* source;
        const svgdoc::SourceElement* copy;
        const svgdoc::ComputedStyle* parent;  // the source's; null for the text itself
    };
    const svgdoc::ComputedStyle nothing_inherited;
    std::vector<std::string> out;
    std::vector<std::unique_ptr<svgdoc::ComputedStyle>> styles;  // the parents the pending refer to
    std::vector<Pending> pending{{source.element, &copy, nullptr}};
    while (!pending.empty()) {
        const Pending next = pending.back();
        pending.pop_back();
        styles.push_back(std::make_unique<svgdoc::ComputedStyle>(source.resolver->compute(
            *next.source, next.parent ? *next.parent : source.parent, kCssPixelsPerInch)));
        const svgdoc::ComputedStyle copied = copy_resolver.compute(
            *next.copy, next.parent ? *next.parent : nothing_inherited, kCssPixelsPerInch);
        out.push_back(missing_declarations(*styles.back(), copied));
        const auto source_children = next.source->childElements();
        const auto copy_children = next.copy->childElements();
        if (source_children.size() != copy_children.size()) break;  // not the same markup: add no more
        for (size_t i = source_children.size(); i-- > 0;)
            pending.push_back({source_children[i], copy_children[i], styles.back().get()});
    }
    return out;
}

}  // namespace

std::string standalone_text_markup(std::string_view markup, const XMLElement& text, const TextStyleSource* style) {
    const std::string declarations = declarations_text(undeclared_namespaces(text.raw()));
    std::string declared(markup);
    bool first = true;
    scan_tags(markup, [&](const ScannedTag& tag) {
        if (first && !tag.closing) declared.insert(tag.name_end, declarations);
        first = first && tag.closing;
    });
    if (!style || !style->element || !style->resolver) return declared;

    std::vector<std::string> additions;
    try {
        const svgdoc::SourceTree copy =
            svgdoc::SourceTree::parse("<svg xmlns=\"http://www.w3.org/2000/svg\">" + declared + "</svg>");
        const auto top = copy.root().childElements();
        if (top.empty()) return declared;
        additions = declarations_in_order(*style, *top.front(), svgdoc::StyleResolver(copy));
    } catch (const XMLParseError&) {
        return declared;  // markup that does not stand alone gets no additions
    }

    std::string out;
    out.reserve(declared.size() + 64 * additions.size());
    std::size_t copied = 0, element = 0;
    scan_tags(declared, [&](const ScannedTag& tag) {
        if (tag.closing) return;
        const std::size_t index = element++;
        if (index >= additions.size() || additions[index].empty()) return;
        std::string added = XmlText::escapeAttribute(additions[index]);
        if (const auto value = find_attribute(declared, tag, "style")) {
            // font families are often quoted with the attribute's own quote
            if (value->quote == '\'')
                for (std::size_t at = added.find('\''); at != std::string::npos; at = added.find('\'', at))
                    added.replace(at, 1, "&apos;");
            out.append(declared, copied, value->end - copied);
            out += ';';
            out += added;
            copied = value->end;
        } else {
            out.append(declared, copied, tag.name_end - copied);
            out += " style=\"" + added + "\"";
            copied = tag.name_end;
        }
    });
    out.append(declared, copied);
    return out;
}

std::string standalone_element_markup(const XMLElement& element) {
    const std::string serialised = element.serialize();
    const std::string declarations = declarations_text(undeclared_namespaces(element.raw()));
    std::size_t name_end = std::string::npos;
    scan_tags(serialised, [&](const ScannedTag& tag) {
        if (name_end == std::string::npos) name_end = tag.name_end;
    });
    if (name_end == std::string::npos || declarations.empty()) return serialised;
    return serialised.substr(0, name_end) + declarations + serialised.substr(name_end);
}

std::vector<std::string> referenced_ids(const XMLElement& top) {
    std::vector<std::string> ids;
    const auto add = [&](std::string id) {
        if (!id.empty() && std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(std::move(id));
    };
    std::vector<XMLElement> pending{top};
    while (!pending.empty()) {
        const XMLElement element = pending.back();
        pending.pop_back();
        for (const auto& attribute : element.attributes()) {
            const std::string_view value = attribute.value;
            if (attribute.localName == "href" && value.starts_with('#')) add(std::string(value.substr(1)));
            for (std::size_t at = value.find("url("); at != std::string_view::npos; at = value.find("url(", at + 4)) {
                std::size_t begin = at + 4;
                while (begin < value.size() && (value[begin] == ' ' || value[begin] == '"' || value[begin] == '\'')) ++begin;
                if (begin >= value.size() || value[begin] != '#') continue;
                const std::size_t end = value.find_first_of(")\"' ", begin);
                add(std::string(value.substr(begin + 1, (end == std::string_view::npos ? value.size() : end) - begin - 1)));
            }
        }
        const auto children = element.childElements();
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
    return ids;
}

}  // namespace qv::fabrication
