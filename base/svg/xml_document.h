#pragma once
// A small owning/non-owning wrapper over libxml2 documents, the one XML library of
// the system. Parsing is strict and namespace-aware and never loads a DTD, expands
// external entities or touches the network.
//
// XMLDocument owns a parsed document; XMLNode and XMLElement are cheap, non-owning
// handles into it that stay valid while the document lives (a removed node is kept
// aside until then). A default-constructed handle is null and tests false.
// A document must not be changed from two threads at once.

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct _xmlNode;
struct _xmlDoc;

namespace qv {

// what() is the parser's human-readable description of the first error.
class XMLParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class XMLElement;

class XMLNode {
public:
    enum class Kind { Element, Text, CData, Comment, ProcessingInstruction, Other };

    XMLNode() = default;
    explicit XMLNode(_xmlNode* node) : node_(node) {}

    explicit operator bool() const { return node_ != nullptr; }
    bool operator==(const XMLNode& other) const { return node_ == other.node_; }

    Kind kind() const;
    bool isElement() const { return node_ && kind() == Kind::Element; }
    // Text and CDATA nodes both count as text.
    bool isText() const;
    XMLElement asElement() const; // null unless isElement()

    // The character data of a text, CDATA, comment or processing-instruction node;
    // for an element, the same as XMLElement::textContent.
    std::string content() const;
    // Replaces the character data of a text, CDATA, comment or processing-instruction node.
    void setContent(std::string_view text);

    XMLElement parent() const; // null for the root element
    XMLNode nextSibling() const;
    XMLNode previousSibling() const;

    // Takes the node (and its subtree) out of the document. Handles to it remain
    // valid until the document is destroyed, but it is no longer part of the tree.
    void remove();

    _xmlNode* raw() const { return node_; }

protected:
    _xmlNode* node_ = nullptr;
};

struct XMLAttribute {
    std::string name;         // qualified name as written ("xlink:href")
    std::string localName;    // part after the prefix ("href")
    std::string namespaceURI; // empty when none
    std::string value;
};

class XMLElement : public XMLNode {
public:
    XMLElement() = default;
    explicit XMLElement(_xmlNode* node); // node must be an element or null

    std::string name() const;      // qualified name ("svg:rect")
    std::string localName() const; // "rect"
    std::string prefix() const;    // "svg", or empty
    std::string namespaceURI() const;

    // Attributes are looked up by their qualified name, exactly (case-sensitive).
    bool hasAttribute(std::string_view qualifiedName) const;
    std::optional<std::string> attribute(std::string_view qualifiedName) const;
    // Replaces the value in place when present, otherwise appends after the others.
    void setAttribute(std::string_view qualifiedName, std::string_view value);
    bool removeAttribute(std::string_view qualifiedName);
    // All attributes in document order; namespace declarations are not attributes.
    std::vector<XMLAttribute> attributes() const;

    // Namespace declarations made on this element: (prefix, namespace name); the
    // default namespace has an empty prefix.
    std::vector<std::pair<std::string, std::string>> namespaceDeclarations() const;
    std::optional<std::string> defaultNamespaceDeclaration() const;
    void addNamespaceDeclaration(std::string_view prefix, std::string_view namespaceURI);

    std::vector<XMLNode> children() const; // all child nodes in document order
    std::vector<XMLElement> childElements() const;
    XMLNode firstChild() const;

    // Concatenated text and CDATA of all descendants, in document order.
    std::string textContent() const;
    // Replaces every child with one text node (none when the text is empty).
    void setTextContent(std::string_view text);

    // New last child element; an unprefixed name takes the default namespace in scope.
    XMLElement appendElement(std::string_view qualifiedName);
    // New element inserted just before `sibling`, which must be a child of this element.
    XMLElement insertElementBefore(std::string_view qualifiedName, const XMLNode& sibling);
    // New text node appended as the last child.
    XMLNode appendText(std::string_view text);
    // Moves `node` (from anywhere in the same document, removed nodes included) to be
    // this element's last child, or to stand just before `sibling` when that is given.
    void appendChild(const XMLNode& node);
    void insertChildBefore(const XMLNode& node, const XMLNode& sibling);

    // This element alone, serialised without an XML declaration; elements without
    // content are written self-closed.
    std::string serialize() const;
};

class XMLDocument {
public:
    // Strict parse of a whole text (UTF-8, whatever its declaration says). Throws
    // XMLParseError with the parser's description. References to entities declared in
    // the document's own DTD are replaced by their text, up to ten times the document's
    // size in all (at least 1 MB, at most 32 MB); external entities are never read and
    // stand for nothing. Elements with more than 1000 attributes are refused.
    static XMLDocument parse(std::string_view text);

    XMLDocument() = default;
    ~XMLDocument();
    XMLDocument(XMLDocument&& other) noexcept;
    XMLDocument& operator=(XMLDocument&& other) noexcept;
    XMLDocument(const XMLDocument&) = delete;
    XMLDocument& operator=(const XMLDocument&) = delete;

    XMLElement root() const; // null when the document has no root element
    // The root element alone (see XMLElement::serialize); empty when there is no root.
    std::string serializeRoot() const;

    _xmlDoc* raw() const { return doc_; }

private:
    explicit XMLDocument(_xmlDoc* doc) : doc_(doc) {}
    _xmlDoc* doc_ = nullptr;
};

} // namespace qv
