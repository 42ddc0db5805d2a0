// The two element printers of the web components: JSX for React, template markup for Vue and
// the sprite's symbols. Text and child elements keep their document order, and only what both
// frameworks render natively, and nothing that would run, is carried over.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/encoding/xml_escape.h"
#include "base/strings/strings.h"
#include "base/svg/xml_helpers.h"
#include "engine/export/code_export_p.h"
#include "engine/export/component_vocabulary_p.h"
#include "engine/export/well_formed_css.h"

namespace qv::SVGCodeExporter::internal {

namespace {

enum class Framework { react, vue };

// Namespace declarations are the document's business, and OCR provenance stays in the SVG.
bool isCarriedOver(const XMLAttribute& attribute) {
    if (attribute.name == "xmlns" || attribute.name.starts_with("xmlns:") || attribute.name == "data-ocr") {
        return false;
    }
    return !isLiveAttribute(attribute);
}

// Editor metadata in foreign namespaces ("inkscape:label") means nothing to a browser.
bool isForeignAttribute(const XMLAttribute& attribute) {
    return !attribute.namespaceURI.empty() && attribute.namespaceURI != kXLinkNamespace &&
           attribute.namespaceURI != kXMLNamespace;
}

std::string quotedAttribute(std::string_view name, std::string_view value) {
    return std::string(name) + "=\"" + XmlText::escapeAttribute(value) + "\"";
}

std::vector<std::string> jsxAttributes(const XMLElement& element, bool isRoot, bool includeRef) {
    const std::string tag = XMLHelpers::localName(element);
    std::vector<std::string> list;
    if (isRoot && includeRef)
        list.emplace_back("ref={ref}");
    // Two SVG spellings of one prop ("fill-rule" and "fillRule") would repeat a JSX attribute.
    std::set<std::string, std::less<>> written;
    std::string untyped;
    for (const XMLAttribute& attribute : element.attributes()) {
        if (!isCarriedOver(attribute) || isReactReservedProp(attribute.localName))
            continue;
        const auto name = jsxAttrName(attribute);
        if (!name || !written.insert(*name).second)
            continue;
        if (*name == "style") {
            if (const auto object = jsxStyleObject(attribute.value))
                list.push_back("style={" + *object + "}");
        } else if (const auto value = typedJSXValue(tag, *name, attribute.value)) {
            list.push_back(quotedAttribute(*name, *value));
        } else {
            // React writes props it does not know as attributes of the name given.
            untyped += (untyped.empty() ? "" : ", ") + jsStringLiteral(attribute.name) + ": " +
                       jsStringLiteral(attribute.value);
        }
    }
    if (!untyped.empty())
        list.push_back("{...({ " + untyped + " } as {})}");
    if (isRoot)
        list.emplace_back("{...props}");
    return list;
}

std::vector<std::string> markupAttributes(const XMLElement& element, bool isRoot) {
    std::vector<std::string> list;
    for (const XMLAttribute& attribute : element.attributes()) {
        if (isCarriedOver(attribute) && !isForeignAttribute(attribute) && !isVueReservedAttribute(attribute.name))
            list.push_back(quotedAttribute(attribute.name, attribute.value));
    }
    if (isRoot)
        list.emplace_back("v-bind=\"$attrs\"");
    return list;
}

std::string ownText(const XMLElement& element) {
    std::string text;
    for (const XMLNode& child : element.children()) {
        if (child.isText())
            text += child.content();
    }
    return text;
}

// JSX drops blank text around line breaks and Vue drops blank text holding one; line breaks and
// tabs, which SVG text draws as spaces, are written as spaces on one line, so that what either
// framework keeps is what SVG draws.
std::string asOneLineText(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    }
    return escapeComponentText(out);
}

class Printer {
  public:
    Printer(Framework framework, StyleElements styles) : framework_(framework), styles_(styles) {}

    PrintedMarkup take() { return std::move(printed_); }

    void print(const XMLElement& element, int indent, bool isRoot, bool includeRef) {
        std::string& out = printed_.markup;
        out.append(static_cast<std::size_t>(indent), ' ');
        printTag(element, isRoot, includeRef);
        if (XMLHelpers::localName(element) == "style") {
            printStyleText(element);
        } else if (holdsText(element)) {
            printInline(element);
        } else {
            printBlock(element, indent);
        }
    }

  private:
    // Appends the start tag without its closing ">".
    void printTag(const XMLElement& element, bool isRoot, bool includeRef) {
        std::string& out = printed_.markup;
        out += "<" + XMLHelpers::localName(element);
        const auto attributes = framework_ == Framework::react ? jsxAttributes(element, isRoot, includeRef)
                                                                : markupAttributes(element, isRoot);
        for (const std::string& attribute : attributes) out += " " + attribute;
    }

    void close(const XMLElement& element, bool empty) {
        printed_.markup += empty ? " />" : "</" + XMLHelpers::localName(element) + ">";
    }

    // Whether a child element is printed; what no framework renders is noted as left out.
    bool printable(const XMLElement& child) {
        if (isElementHidden(child) || isDroppedElement(child))
            return false;
        if (framework_ == Framework::vue && styles_ == StyleElements::gathered &&
            XMLHelpers::localName(child) == "style") {
            // The component's compiler reads the sheet: only what it accepts may reach it.
            printed_.styleSheet += wellFormedStyleSheet(escapeStyleSheet(ownText(child)));
            return false;
        }
        if (!isComponentElement(child)) {
            printed_.leftOutElements.insert(XMLHelpers::localName(child));
            return false;
        }
        return true;
    }

    // Text and elements in document order on the start tag's line: a line break between them
    // would be white space of its own to either framework.
    void printInline(const XMLElement& element) {
        std::string& out = printed_.markup;
        const std::size_t start = out.size();
        out += ">";
        bool empty = true;
        for (const XMLNode& child : element.children()) {
            if (child.isText()) {
                if (child.content().empty())
                    continue;
                printed_.markup += asOneLineText(child.content());
                empty = false;
            } else if (child.isElement() && printable(child.asElement())) {
                const XMLElement inner = child.asElement();
                printTag(inner, false, false);
                if (XMLHelpers::localName(inner) == "style")
                    printStyleText(inner);
                else
                    printInline(inner);
                empty = false;
            }
        }
        if (empty) {
            out.resize(start);
            close(element, true);
            return;
        }
        close(element, false);
    }

    void printStyleText(const XMLElement& element) {
        const std::string css = escapeStyleSheet(ownText(element));
        if (strings::trim(css).empty()) {
            close(element, true);
            return;
        }
        printed_.markup += ">";
        printed_.markup += asOneLineText(css);
        close(element, false);
    }

    void printBlock(const XMLElement& element, int indent) {
        std::vector<XMLElement> children;
        for (const XMLElement& child : element.childElements()) {
            if (printable(child))
                children.push_back(child);
        }
        std::string& out = printed_.markup;
        if (children.empty()) {
            close(element, true);
            return;
        }
        out += ">";
        for (const XMLElement& child : children) {
            out += "\n";
            print(child, indent + 2, false, false);
        }
        out += "\n";
        out.append(static_cast<std::size_t>(indent), ' ');
        close(element, false);
    }

    Framework framework_;
    StyleElements styles_;
    PrintedMarkup printed_;
};

}  // namespace

bool holdsText(const XMLElement& element) {
    const std::string tag = XMLHelpers::localName(element);
    if (tag == "text" || tag == "tspan" || tag == "textPath")
        return true;
    for (const XMLNode& child : element.children()) {
        if (child.isText() && !strings::trim(child.content()).empty())
            return true;
    }
    return false;
}

bool isComponentElement(const XMLElement& element) {
    // Editor metadata in foreign namespaces ("sodipodi:namedview") means nothing to a browser.
    const std::string ns = element.namespaceURI();
    return (ns.empty() || ns == kSVGNamespace) && isComponentElementName(XMLHelpers::localName(element));
}

PrintedMarkup renderJSXElement(const XMLElement& element, int indent, bool isRoot, bool includeRef) {
    Printer printer(Framework::react, StyleElements::printed);
    printer.print(element, indent, isRoot, includeRef);
    return printer.take();
}

PrintedMarkup renderHTMLElement(const XMLElement& element, int indent, bool isRoot, StyleElements styles) {
    Printer printer(Framework::vue, styles);
    printer.print(element, indent, isRoot, false);
    return printer.take();
}

}  // namespace qv::SVGCodeExporter::internal
