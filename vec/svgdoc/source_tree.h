#pragma once
// The parsed XML of an SVG document as the tree builder reads it: elements with their
// attributes and the character data between them. Built once through the XML layer,
// immutable afterwards, so style matching and reference lookups need no XML calls.

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::svgdoc {

struct SourceElement;

struct SourceNode {
    // Exactly one of the two is set.
    std::unique_ptr<SourceElement> element;
    std::string text;
};

struct SourceElement {
    std::string name;   // local name; elements outside the SVG namespace get an empty name
    std::map<std::string, std::string, std::less<>> attributes;  // by local name ("href" for xlink:href)
    std::vector<SourceNode> children;
    const SourceElement* parent = nullptr;
    const SourceElement* previousElement = nullptr;  // preceding element sibling
    std::vector<std::string> classes;
    bool preserveSpace = false;  // xml:space="preserve" in effect

    const std::string* attribute(std::string_view localName) const;
    std::string_view id() const;
    std::vector<const SourceElement*> childElements() const;
};

class SourceTree {
public:
    // Parses SVG text; throws qv::XMLParseError with the parser's description.
    static SourceTree parse(std::string_view svgText);

    const SourceElement& root() const { return *root_; }
    // The first element with this id in document order.
    const SourceElement* findById(std::string_view id) const;
    // Every element in document order.
    const std::vector<const SourceElement*>& allElements() const { return all_; }

private:
    std::unique_ptr<SourceElement> root_;
    std::vector<const SourceElement*> all_;
    std::map<std::string, const SourceElement*, std::less<>> ids_;
};

}  // namespace qv::svgdoc
