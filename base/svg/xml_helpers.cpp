/*
 * Thin helpers over XMLElement: name splitting, listing of children and of pre-order descendants,
 * attribute setting, and giving a root the SVG default namespace.
 */
#include "base/svg/xml_helpers.h"

namespace qv::XMLHelpers {

std::string localName(const XMLElement& element) {
    std::string local = element.localName();
    // The element's own local name wins; only an empty one falls back to splitting, so "svg:rect"
    // gives "rect".
    if (!local.empty()) return local;
    std::string name = element.name();
    auto colon = name.rfind(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

std::vector<XMLElement> childElements(const XMLElement& element) { return element.childElements(); }

namespace {
void collect(const XMLElement& element, std::vector<XMLElement>& into) {
    into.push_back(element);
    // Recursion depth follows the element nesting depth.
    for (const XMLElement& child : element.childElements()) collect(child, into);
}
} // namespace

std::vector<XMLElement> allDescendants(const XMLElement& element) {
    std::vector<XMLElement> result;
    // An element that tests false gives an empty vector instead of being visited.
    if (element) collect(element, result);
    return result;
}

void setAttribute(XMLElement& element, std::string_view name, std::string_view value) {
    element.setAttribute(name, value);
}

void ensureSVGNamespace(XMLElement& root) {
    if (!root) return;
    if (root.namespaceURI() == kSVGNamespace) return;
    // Any default declaration counts, whatever namespace it names: the root keeps it.
    if (root.defaultNamespaceDeclaration()) return;
    root.addNamespaceDeclaration("", kSVGNamespace);
}

} // namespace qv::XMLHelpers
