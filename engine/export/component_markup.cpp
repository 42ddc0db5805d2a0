// The two element printers of the web components: JSX for React, template markup for Vue and
// the sprite's symbols. Both print an element's own text before its children and leave out
// hidden descendants and anything that would run.
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "base/encoding/xml_escape.h"
#include "engine/export/code_export_p.h"
#include "base/strings/strings.h"
#include "base/svg/xml_helpers.h"

namespace qv::SVGCodeExporter::internal {

namespace {

// Namespace declarations are the document's business, and OCR provenance stays in the SVG.
bool isCarriedOver(const XMLAttribute& attribute) {
    if (attribute.name == "xmlns" || attribute.name.starts_with("xmlns:") || attribute.name == "data-ocr") {
        return false;
    }
    return !isLiveAttribute(attribute);
}

std::string quotedAttribute(std::string_view name, std::string_view value) {
    return std::string(name) + "=\"" + XmlText::escapeAttribute(value) + "\"";
}

std::vector<std::string> jsxAttributes(const XMLElement& element, bool isRoot, bool includeRef) {
    std::vector<std::string> list;
    if (isRoot && includeRef)
        list.emplace_back("ref={ref}");
    // Two SVG spellings of one prop ("fill-rule" and "fillRule") would repeat a JSX attribute.
    std::set<std::string, std::less<>> written;
    for (const XMLAttribute& attribute : element.attributes()) {
        if (!isCarriedOver(attribute))
            continue;
        const auto name = jsxAttrName(attribute);
        if (!name || !written.insert(*name).second)
            continue;
        if (*name == "style") {
            if (const auto object = jsxStyleObject(attribute.value))
                list.push_back("style={" + *object + "}");
        } else {
            list.push_back(quotedAttribute(*name, attribute.value));
        }
    }
    if (isRoot)
        list.emplace_back("{...props}");
    return list;
}

std::vector<std::string> markupAttributes(const XMLElement& element, bool isRoot) {
    std::vector<std::string> list;
    for (const XMLAttribute& attribute : element.attributes()) {
        if (isCarriedOver(attribute))
            list.push_back(quotedAttribute(attribute.name, attribute.value));
    }
    if (isRoot)
        list.emplace_back("v-bind=\"$attrs\"");
    return list;
}

// The element's own text nodes, not its descendants', joined and trimmed.
std::string directText(const XMLElement& element) {
    std::string text;
    for (const XMLNode& child : element.children()) {
        if (child.isText())
            text += child.content();
    }
    return std::string(strings::trim(text));
}

// Editor metadata in foreign namespaces ("sodipodi:namedview", "rdf:RDF") is no element React
// declares, nor one a browser draws.
bool isForeignElement(const XMLElement& element) {
    const std::string ns = element.namespaceURI();
    return !ns.empty() && ns != kSVGNamespace;
}

using ChildPrinter = std::function<void(const XMLElement&, int, std::string&)>;

enum class ForeignElements { keep, drop };

// Appends the element to `out`: one buffer for the whole tree, so that deep nesting never copies
// a subtree's text once per level.
void printElement(const XMLElement& element, int indent, const std::vector<std::string>& attributes,
                  ForeignElements foreign, const ChildPrinter& printChild, std::string& out) {
    const std::string tag = XMLHelpers::localName(element);
    std::vector<XMLElement> children;
    for (const XMLElement& child : element.childElements()) {
        if (isElementHidden(child) || isDroppedElement(child))
            continue;
        if (foreign == ForeignElements::drop && isForeignElement(child))
            continue;
        children.push_back(child);
    }
    const std::string text = escapeComponentText(directText(element));
    out.append(static_cast<std::size_t>(indent), ' ');
    out += "<" + tag;
    for (const std::string& attribute : attributes) out += " " + attribute;
    if (children.empty()) {
        out += text.empty() ? " />" : ">" + text + "</" + tag + ">";
        return;
    }
    out += ">";
    if (!text.empty()) {
        out += "\n";
        out.append(static_cast<std::size_t>(indent) + 2, ' ');
        out += text;
    }
    for (const XMLElement& child : children) {
        out += "\n";
        printChild(child, indent + 2, out);
    }
    out += "\n";
    out.append(static_cast<std::size_t>(indent), ' ');
    out += "</" + tag + ">";
}

void printJSX(const XMLElement& element, int indent, bool isRoot, bool includeRef, std::string& out) {
    printElement(
        element, indent, jsxAttributes(element, isRoot, includeRef), ForeignElements::drop,
        [](const XMLElement& child, int childIndent, std::string& into) {
            printJSX(child, childIndent, false, false, into);
        },
        out);
}

void printMarkup(const XMLElement& element, int indent, bool isRoot, std::string& out) {
    printElement(
        element, indent, markupAttributes(element, isRoot), ForeignElements::keep,
        [](const XMLElement& child, int childIndent, std::string& into) {
            printMarkup(child, childIndent, false, into);
        },
        out);
}

}  // namespace

std::string renderJSXElement(const XMLElement& element, int indent, bool isRoot, bool includeRef) {
    std::string out;
    printJSX(element, indent, isRoot, includeRef, out);
    return out;
}

std::string renderHTMLElement(const XMLElement& element, int indent, bool isRoot) {
    std::string out;
    printMarkup(element, indent, isRoot, out);
    return out;
}

}  // namespace qv::SVGCodeExporter::internal
