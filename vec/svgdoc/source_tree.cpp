/*
 * Builds the immutable SourceElement tree from the XML layer's parse and indexes it. convert
 * copies each element recursively. It keeps attributes by local name, carries xml:space down the
 * tree, links each element to its parent and its previous element sibling, and keeps text nodes as
 * children that have no element. index then walks the finished tree in document order to fill the
 * element list and the id map. Elements are heap-owned through unique_ptr, so the parent, sibling
 * and index pointers stay valid when the vectors grow or the tree is moved.
 */
#include "vec/svgdoc/source_tree.h"

#include <sstream>

#include "base/svg/xml_helpers.h"

namespace qv::svgdoc {

namespace {

constexpr std::string_view kXmlNamespace = "http://www.w3.org/XML/1998/namespace";

// Splits on whitespace with stream extraction; an empty or blank class attribute gives no classes.
std::vector<std::string> splitClasses(std::string_view text) {
    std::vector<std::string> out;
    std::istringstream in{std::string(text)};
    std::string word;
    while (in >> word) out.push_back(word);
    return out;
}

// preserveSpace arrives from the parent and this element's own xml:space can override it, which
// then passes on to its children.
std::unique_ptr<SourceElement> convert(const XMLElement& xml, const SourceElement* parent, bool preserveSpace) {
    auto element = std::make_unique<SourceElement>();
    element->parent = parent;
    // An element outside the SVG namespace keeps its attributes and children but gets no name, so
    // it matches no SVG element name.
    element->name = xml.namespaceURI() == kSVGNamespace ? xml.localName() : std::string{};
    element->preserveSpace = preserveSpace;
    for (const auto& attribute : xml.attributes()) {
        // Attributes without a namespace are kept; of the namespaced ones, only XLink and xml
        // attributes go further.
        const bool foreign = !attribute.namespaceURI.empty() && attribute.namespaceURI != kXLinkNamespace &&
                             attribute.namespaceURI != kXmlNamespace;
        if (foreign) continue;
        if (attribute.namespaceURI == kXmlNamespace) {
            // Any xml:space value other than "preserve" turns preservation off. The attribute
            // itself is not stored.
            if (attribute.localName == "space") element->preserveSpace = attribute.value == "preserve";
            continue;
        }
        // A plain "href" wins over "xlink:href" when both are present.
        if (attribute.namespaceURI == kXLinkNamespace && element->attributes.contains(attribute.localName)) continue;
        // This overwrite makes a later plain href replace an earlier xlink:href. Together with the
        // check above, the plain href ends up stored in either order.
        element->attributes.insert_or_assign(attribute.localName, attribute.value);
    }
    if (const auto* cls = element->attribute("class")) element->classes = splitClasses(*cls);
    const SourceElement* previous = nullptr;
    for (const auto& child : xml.children()) {
        if (child.isElement()) {
            // A text node between two elements does not break the previous-sibling link, because
            // only element children update it.
            auto converted = convert(child.asElement(), element.get(), element->preserveSpace);
            converted->previousElement = previous;
            previous = converted.get();
            element->children.push_back({std::move(converted), {}});
        } else if (child.isText()) {
            // Text nodes are kept with a null element; all other XML node kinds are dropped.
            element->children.push_back({nullptr, child.content()});
        }
    }
    return element;
}

// Pre-order recursion, so every element comes after its parent and before later siblings.
void index(const SourceElement& element, std::vector<const SourceElement*>& all,
           std::map<std::string, const SourceElement*, std::less<>>& ids) {
    all.push_back(&element);
    const auto id = element.id();
    // try_emplace keeps the first element of a duplicated id, and an element with an empty id is
    // never indexed.
    if (!id.empty()) ids.try_emplace(std::string(id), &element);
    for (const auto& child : element.children) {
        if (child.element) index(*child.element, all, ids);
    }
}

}  // namespace

const std::string* SourceElement::attribute(std::string_view localName) const {
    const auto it = attributes.find(localName);
    return it == attributes.end() ? nullptr : &it->second;
}

std::string_view SourceElement::id() const {
    const auto* value = attribute("id");
    return value ? std::string_view(*value) : std::string_view{};
}

std::vector<const SourceElement*> SourceElement::childElements() const {
    std::vector<const SourceElement*> out;
    for (const auto& child : children) {
        if (child.element) out.push_back(child.element.get());
    }
    return out;
}

SourceTree SourceTree::parse(std::string_view svgText) {
    const XMLDocument document = XMLDocument::parse(svgText);
    const XMLElement root = document.root();
    // The XML layer can hand back a null root, which is reported as a parse error.
    if (!root) throw XMLParseError("the document has no root element");
    SourceTree tree;
    tree.root_ = convert(root, nullptr, false);
    index(*tree.root_, tree.all_, tree.ids_);
    return tree;
}

const SourceElement* SourceTree::findById(std::string_view id) const {
    const auto it = ids_.find(id);
    return it == ids_.end() ? nullptr : it->second;
}

}  // namespace qv::svgdoc
