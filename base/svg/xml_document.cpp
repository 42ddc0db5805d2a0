#include "base/svg/xml_document.h"

#include <libxml/SAX2.h>
#include <libxml/entities.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <mutex>

namespace qv {

namespace {

// Nodes taken out of the tree stay alive until their document goes, so handles that
// still point at them never dangle. The list hangs off the document's private slot.
using Graveyard = std::vector<xmlNodePtr>;

Graveyard* graveyardOf(xmlDocPtr doc) { return doc ? static_cast<Graveyard*>(doc->_private) : nullptr; }

void bury(xmlNodePtr node) {
    if (Graveyard* graveyard = graveyardOf(node->doc)) {
        graveyard->push_back(node);
    } else {
        xmlFreeNode(node);
    }
}

void exhume(xmlNodePtr node) {
    if (Graveyard* graveyard = graveyardOf(node->doc)) {
        graveyard->erase(std::remove(graveyard->begin(), graveyard->end(), node), graveyard->end());
    }
}

// Links without libxml2's merging of adjacent text nodes, which would free a node
// that a caller may still hold.
void link(xmlNodePtr parent, xmlNodePtr node, xmlNodePtr before) {
    node->parent = parent;
    if (before) {
        node->next = before;
        node->prev = before->prev;
        if (before->prev) {
            before->prev->next = node;
        } else {
            parent->children = node;
        }
        before->prev = node;
    } else {
        node->prev = parent->last;
        node->next = nullptr;
        if (parent->last) {
            parent->last->next = node;
        } else {
            parent->children = node;
        }
        parent->last = node;
    }
}

std::string toString(const xmlChar* text) { return text ? std::string(reinterpret_cast<const char*>(text)) : std::string(); }

const xmlChar* toXml(const std::string& text) { return reinterpret_cast<const xmlChar*>(text.c_str()); }

std::string qualifiedName(const xmlChar* name, xmlNsPtr ns) {
    std::string local = toString(name);
    if (ns && ns->prefix) return toString(ns->prefix) + ":" + local;
    return local;
}

std::string afterLastColon(const std::string& name) {
    auto colon = name.rfind(':');
    return colon == std::string::npos ? name : name.substr(colon + 1);
}

std::string textOfList(xmlNodePtr node) {
    std::string text;
    for (; node; node = node->next) {
        if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
            text += toString(node->content);
        } else if (node->type == XML_ELEMENT_NODE) {
            text += textOfList(node->children);
        }
    }
    return text;
}

xmlAttrPtr findAttribute(xmlNodePtr node, std::string_view qualified) {
    for (xmlAttrPtr attr = node->properties; attr; attr = attr->next) {
        if (qualifiedName(attr->name, attr->ns) == qualified) return attr;
    }
    return nullptr;
}

void setAttributeText(xmlAttrPtr attr, std::string_view value) {
    if (attr->children) xmlFreeNodeList(attr->children);
    attr->children = attr->last = nullptr;
    std::string owned(value);
    xmlNodePtr text = xmlNewDocText(attr->doc, toXml(owned));
    text->parent = reinterpret_cast<xmlNodePtr>(attr);
    attr->children = attr->last = text;
}

// Declared entities may name each other and be named any number of times, so a small
// document can stand for an enormous text; what they expand to is bounded by the size of
// the document itself.
constexpr std::size_t kExpansionPerInputByte = 10;
// Small documents may still name one long text a few times.
constexpr std::size_t kMinExpansionBudget = std::size_t{1} << 20;
// Never more than this, however large the document.
constexpr std::size_t kMaxExpansionBudget = std::size_t{32} << 20;
// Entities that name entities this deep are a loop or an attack, never a drawing.
constexpr int kMaxEntityNesting = 40;

class EntityExpansion {
public:
    EntityExpansion(xmlDocPtr doc, std::size_t inputSize)
        : doc_(doc),
          budget_(std::clamp(inputSize * kExpansionPerInputByte, kMinExpansionBudget, kMaxExpansionBudget)) {}

    // The text a list of nodes stands for, entity references expanded.
    std::string textOf(xmlNodePtr list) {
        std::string text;
        appendList(list, text, 0);
        return text;
    }

    std::string textOfReference(xmlNodePtr reference) {
        std::string text;
        appendEntity(reference->name, text, 1);
        return text;
    }

private:
    void appendList(xmlNodePtr node, std::string& out, int nesting) {
        for (; node; node = node->next) {
            if (node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) {
                append(node->content, out);
            } else if (node->type == XML_ELEMENT_NODE) {
                appendList(node->children, out, nesting);
            } else if (node->type == XML_ENTITY_REF_NODE) {
                appendEntity(node->name, out, nesting + 1);
            }
        }
    }

    void appendEntity(const xmlChar* name, std::string& out, int nesting) {
        if (nesting > kMaxEntityNesting) throw XMLParseError("the document's entities name each other too deeply");
        xmlEntityPtr entity = xmlGetDocEntity(doc_, name);
        if (!entity) return;
        if (entity->children) {
            appendList(entity->children, out, nesting);
        } else {
            append(entity->content, out);
        }
    }

    void append(const xmlChar* text, std::string& out) {
        if (!text) return;
        const std::size_t length = std::strlen(reinterpret_cast<const char*>(text));
        if (length > budget_ - used_) {
            throw XMLParseError("the document's entities expand to more than " + std::to_string(budget_) +
                                " bytes of text");
        }
        used_ += length;
        out.append(reinterpret_cast<const char*>(text), length);
    }

    xmlDocPtr doc_;
    std::size_t budget_;
    std::size_t used_ = 0;
};

// Entity references of the document's own DTD become plain text so that the tree
// serialises on its own (the DTD is never written) and text reads never have to
// look entities up. An external entity was never loaded, so it has no content and
// stands for nothing.
void resolveEntityReferences(xmlDocPtr doc, xmlNodePtr node, EntityExpansion& expansion) {
    while (node) {
        xmlNodePtr next = node->next;
        if (node->type == XML_ENTITY_REF_NODE) {
            const std::string content = expansion.textOfReference(node);
            xmlNodePtr text = xmlNewDocTextLen(doc, toXml(content), static_cast<int>(content.size()));
            if (!text) throw std::bad_alloc();
            xmlNodePtr parent = node->parent;
            xmlUnlinkNode(node);
            xmlFreeNode(node);
            link(parent, text, next);
        } else if (node->type == XML_ELEMENT_NODE) {
            for (xmlAttrPtr attr = node->properties; attr; attr = attr->next) {
                bool hasReference = false;
                for (xmlNodePtr child = attr->children; child; child = child->next) {
                    hasReference |= child->type == XML_ENTITY_REF_NODE;
                }
                if (hasReference) setAttributeText(attr, expansion.textOf(attr->children));
            }
            resolveEntityReferences(doc, node->children, expansion);
        }
        node = next;
    }
}

// libxml2 compares every attribute of an element with all those before it, so an element
// with very many attributes costs quadratic time before any handler sees it. No drawing
// needs more than a few dozen; this many is refused before the parser starts.
constexpr std::size_t kMaxAttributesPerElement = 1000;

std::size_t skipPast(std::string_view text, std::size_t from, std::string_view end) {
    const std::size_t at = text.find(end, from);
    return at == std::string_view::npos ? text.size() : at + end.size();
}

bool startsName(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':' || static_cast<unsigned char>(c) >= 0x80;
}

// Counts the attributes of every start tag in markup (the document, or the replacement
// text of an entity) in one linear pass. Returns the line of the first tag with too many.
std::optional<int> crowdedStartTag(std::string_view text) {
    int line = 1;
    std::size_t i = 0;
    auto advanceTo = [&](std::size_t to) {
        line += static_cast<int>(std::count(text.begin() + static_cast<std::ptrdiff_t>(i),
                                            text.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
        i = to;
    };
    while (i < text.size()) {
        if (text[i] != '<' || i + 1 >= text.size()) {
            advanceTo(i + 1);
            continue;
        }
        const std::string_view rest = text.substr(i);
        if (rest.starts_with("<!--")) {
            advanceTo(skipPast(text, i + 4, "-->"));
        } else if (rest.starts_with("<![CDATA[")) {
            advanceTo(skipPast(text, i + 9, "]]>"));
        } else if (rest.starts_with("<?")) {
            advanceTo(skipPast(text, i + 2, "?>"));
        } else if (startsName(text[i + 1])) {
            const int tagLine = line;
            std::size_t attributes = 0;
            std::size_t j = i + 1;
            while (j < text.size() && text[j] != '>') {
                if (text[j] == '"' || text[j] == '\'') {
                    const std::size_t close = text.find(text[j], j + 1);
                    j = close == std::string_view::npos ? text.size() : close + 1;
                    continue;
                }
                if (text[j] == '=' && ++attributes > kMaxAttributesPerElement) return tagLine;
                ++j;
            }
            advanceTo(j);
        } else {
            advanceTo(i + 1);
        }
    }
    return std::nullopt;
}

std::string crowdedElementMessage(int line) {
    return "an element has more than " + std::to_string(kMaxAttributesPerElement) + " attributes (line " +
           std::to_string(line) + ")";
}

// What the parser's handlers found wrong that libxml2 itself does not check.
struct ParseRefusal {
    std::optional<std::string> message;
};

// The replacement text of an entity is parsed like the document, so it is held to the same
// limit on attributes before the parser reads it.
void declareEntity(void* userData, const xmlChar* name, int type, const xmlChar* publicId, const xmlChar* systemId,
                   xmlChar* content) {
    auto* context = static_cast<xmlParserCtxtPtr>(userData);
    auto* refusal = static_cast<ParseRefusal*>(context->_private);
    if (content && crowdedStartTag(reinterpret_cast<const char*>(content))) {
        refusal->message = crowdedElementMessage(context->input ? context->input->line : 0);
        xmlStopParser(context);
        return;
    }
    xmlSAX2EntityDecl(userData, name, type, publicId, systemId, content);
}

// Some of libxml2's errors (a text node past its size limit) bypass the quiet-parse options and
// go to standard error through the context's validity channel; a structured handler takes them
// all. The error is still recorded as the context's last error, which the message is made of.
void ignoreStructuredError(void*, xmlErrorPtr) {}

// Nothing in the system may read a file or the network on a document's behalf.
xmlParserInputPtr refuseExternalEntity(const char*, const char*, xmlParserCtxtPtr) { return nullptr; }

void initialiseLibxml() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternalEntity);
    });
}

// libxml2 words its hard limits in terms of its own options; the reader is told what is
// wrong with the document instead. The limits themselves stay.
std::string plainWording(std::string message) {
    const auto says = [&](std::string_view text) { return message.find(text) != std::string::npos; };
    if (says("Excessive depth in document")) return "the document nests elements more than 256 levels deep";
    if (says("depth") && says("too deep")) return "the document's type declaration nests content models too deeply";
    if (says("Huge input lookup") || says("huge text node") || says("AttValue length too long") ||
        says("entity value too long")) {
        return "a node of the document is larger than 10 MB";
    }
    if (says("Name too long")) return "a name in the document is longer than 50000 characters";
    // Also what libxml2 says when entities multiply far beyond the text that declares them.
    if (says("Detected an entity reference loop")) return "the document's entities name each other in a loop or expand too far";
    return message;
}

std::string describe(const xmlError* error) {
    if (!error || !error->message) return "malformed XML";
    std::string message = error->message;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    message = plainWording(std::move(message));
    if (error->line > 0) {
        message += " (line " + std::to_string(error->line);
        if (error->int2 > 0) message += ", column " + std::to_string(error->int2);
        message += ")";
    }
    return message;
}

} // namespace

// ---- XMLNode ---------------------------------------------------------------------

XMLNode::Kind XMLNode::kind() const {
    switch (node_->type) {
    case XML_ELEMENT_NODE: return Kind::Element;
    case XML_TEXT_NODE: return Kind::Text;
    case XML_CDATA_SECTION_NODE: return Kind::CData;
    case XML_COMMENT_NODE: return Kind::Comment;
    case XML_PI_NODE: return Kind::ProcessingInstruction;
    default: return Kind::Other;
    }
}

bool XMLNode::isText() const {
    return node_ && (node_->type == XML_TEXT_NODE || node_->type == XML_CDATA_SECTION_NODE);
}

XMLElement XMLNode::asElement() const { return isElement() ? XMLElement(node_) : XMLElement(); }

std::string XMLNode::content() const {
    if (!node_) return {};
    if (node_->type == XML_ELEMENT_NODE) return textOfList(node_->children);
    return toString(node_->content);
}

void XMLNode::setContent(std::string_view text) {
    if (!node_ || node_->type == XML_ELEMENT_NODE) return;
    std::string owned(text);
    xmlNodeSetContentLen(node_, toXml(owned), static_cast<int>(owned.size()));
}

XMLElement XMLNode::parent() const {
    if (!node_ || !node_->parent || node_->parent->type != XML_ELEMENT_NODE) return {};
    return XMLElement(node_->parent);
}

XMLNode XMLNode::nextSibling() const { return node_ ? XMLNode(node_->next) : XMLNode(); }
XMLNode XMLNode::previousSibling() const { return node_ ? XMLNode(node_->prev) : XMLNode(); }

void XMLNode::remove() {
    if (!node_ || !node_->parent) return;
    xmlUnlinkNode(node_);
    bury(node_);
}

// ---- XMLElement ------------------------------------------------------------------

XMLElement::XMLElement(_xmlNode* node) : XMLNode(node && node->type == XML_ELEMENT_NODE ? node : nullptr) {}

std::string XMLElement::name() const { return node_ ? qualifiedName(node_->name, node_->ns) : std::string(); }

// An undeclared prefix leaves the whole "p:name" as libxml2's name; the local name is
// still the part after the colon.
std::string XMLElement::localName() const { return node_ ? afterLastColon(toString(node_->name)) : std::string(); }

std::string XMLElement::prefix() const {
    if (!node_) return {};
    if (node_->ns && node_->ns->prefix) return toString(node_->ns->prefix);
    std::string whole = toString(node_->name);
    auto colon = whole.rfind(':');
    return colon == std::string::npos ? std::string() : whole.substr(0, colon);
}

std::string XMLElement::namespaceURI() const {
    return node_ && node_->ns ? toString(node_->ns->href) : std::string();
}

bool XMLElement::hasAttribute(std::string_view qualified) const {
    return node_ && findAttribute(node_, qualified) != nullptr;
}

std::optional<std::string> XMLElement::attribute(std::string_view qualified) const {
    if (!node_) return std::nullopt;
    xmlAttrPtr attr = findAttribute(node_, qualified);
    if (!attr) return std::nullopt;
    return textOfList(attr->children);
}

void XMLElement::setAttribute(std::string_view qualified, std::string_view value) {
    if (!node_) return;
    if (xmlAttrPtr attr = findAttribute(node_, qualified)) {
        setAttributeText(attr, value);
        return;
    }
    std::string name(qualified);
    std::string owned(value);
    auto colon = name.find(':');
    if (colon != std::string::npos) {
        std::string prefix = name.substr(0, colon);
        if (xmlNsPtr ns = xmlSearchNs(node_->doc, node_, toXml(prefix))) {
            std::string local = name.substr(colon + 1);
            xmlNewNsProp(node_, ns, toXml(local), toXml(owned));
            return;
        }
    }
    xmlNewNsProp(node_, nullptr, toXml(name), toXml(owned));
}

bool XMLElement::removeAttribute(std::string_view qualified) {
    if (!node_) return false;
    xmlAttrPtr attr = findAttribute(node_, qualified);
    if (!attr) return false;
    xmlRemoveProp(attr);
    return true;
}

std::vector<XMLAttribute> XMLElement::attributes() const {
    std::vector<XMLAttribute> result;
    if (!node_) return result;
    for (xmlAttrPtr attr = node_->properties; attr; attr = attr->next) {
        XMLAttribute entry;
        entry.name = qualifiedName(attr->name, attr->ns);
        entry.localName = afterLastColon(toString(attr->name));
        entry.namespaceURI = attr->ns ? toString(attr->ns->href) : std::string();
        entry.value = textOfList(attr->children);
        result.push_back(std::move(entry));
    }
    return result;
}

std::vector<std::pair<std::string, std::string>> XMLElement::namespaceDeclarations() const {
    std::vector<std::pair<std::string, std::string>> result;
    if (!node_) return result;
    for (xmlNsPtr ns = node_->nsDef; ns; ns = ns->next) result.emplace_back(toString(ns->prefix), toString(ns->href));
    return result;
}

std::optional<std::string> XMLElement::defaultNamespaceDeclaration() const {
    if (!node_) return std::nullopt;
    for (xmlNsPtr ns = node_->nsDef; ns; ns = ns->next) {
        if (!ns->prefix) return toString(ns->href);
    }
    return std::nullopt;
}

void XMLElement::addNamespaceDeclaration(std::string_view prefix, std::string_view namespaceURI) {
    if (!node_) return;
    std::string ownedPrefix(prefix);
    std::string href(namespaceURI);
    xmlNsPtr ns = xmlNewNs(node_, toXml(href), prefix.empty() ? nullptr : toXml(ownedPrefix));
    // An unqualified element without a namespace now lives in the declared default one.
    if (ns && prefix.empty() && !node_->ns && toString(node_->name).find(':') == std::string::npos) {
        xmlSetNs(node_, ns);
    }
}

std::vector<XMLNode> XMLElement::children() const {
    std::vector<XMLNode> result;
    if (!node_) return result;
    for (xmlNodePtr child = node_->children; child; child = child->next) result.emplace_back(child);
    return result;
}

std::vector<XMLElement> XMLElement::childElements() const {
    std::vector<XMLElement> result;
    if (!node_) return result;
    for (xmlNodePtr child = node_->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE) result.emplace_back(child);
    }
    return result;
}

XMLNode XMLElement::firstChild() const { return node_ ? XMLNode(node_->children) : XMLNode(); }

std::string XMLElement::textContent() const { return node_ ? textOfList(node_->children) : std::string(); }

void XMLElement::setTextContent(std::string_view text) {
    if (!node_) return;
    while (xmlNodePtr child = node_->children) {
        xmlUnlinkNode(child);
        bury(child);
    }
    if (!text.empty()) appendText(text);
}

XMLElement XMLElement::appendElement(std::string_view qualified) {
    return insertElementBefore(qualified, XMLNode());
}

XMLElement XMLElement::insertElementBefore(std::string_view qualified, const XMLNode& sibling) {
    if (!node_) return {};
    std::string name(qualified);
    auto colon = name.find(':');
    xmlNsPtr ns = nullptr;
    std::string local = name;
    if (colon == std::string::npos) {
        ns = xmlSearchNs(node_->doc, node_, nullptr);
    } else {
        std::string prefix = name.substr(0, colon);
        ns = xmlSearchNs(node_->doc, node_, toXml(prefix));
        if (ns) local = name.substr(colon + 1);
    }
    xmlNodePtr element = xmlNewDocNode(node_->doc, ns, toXml(local), nullptr);
    if (!element) throw std::bad_alloc();
    link(node_, element, sibling.raw() && sibling.raw()->parent == node_ ? sibling.raw() : nullptr);
    return XMLElement(element);
}

XMLNode XMLElement::appendText(std::string_view text) {
    if (!node_) return {};
    std::string owned(text);
    xmlNodePtr node = xmlNewDocTextLen(node_->doc, toXml(owned), static_cast<int>(owned.size()));
    if (!node) throw std::bad_alloc();
    link(node_, node, nullptr);
    return XMLNode(node);
}

void XMLElement::appendChild(const XMLNode& node) { insertChildBefore(node, XMLNode()); }

void XMLElement::insertChildBefore(const XMLNode& node, const XMLNode& sibling) {
    xmlNodePtr moving = node.raw();
    if (!node_ || !moving || moving == node_ || moving->doc != node_->doc) return;
    // A node cannot become a child of its own descendant.
    for (xmlNodePtr up = node_; up; up = up->parent) {
        if (up == moving) return;
    }
    xmlNodePtr before = sibling.raw() && sibling.raw()->parent == node_ && sibling.raw() != moving ? sibling.raw() : nullptr;
    if (moving->parent) {
        xmlUnlinkNode(moving);
    } else {
        exhume(moving);
    }
    link(node_, moving, before);
    if (moving->type == XML_ELEMENT_NODE) xmlReconciliateNs(node_->doc, moving);
}

std::string XMLElement::serialize() const {
    if (!node_) return {};
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer) throw std::bad_alloc();
    // The default scheme grows the buffer by what each write needs, which makes writing a large
    // element quadratic; doubling keeps it linear.
    xmlBufferSetAllocationScheme(buffer, XML_BUFFER_ALLOC_DOUBLEIT);
    xmlNodeDump(buffer, node_->doc, node_, 0, 0);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)), static_cast<std::size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    return text;
}

// ---- XMLDocument -----------------------------------------------------------------

XMLDocument XMLDocument::parse(std::string_view text) {
    initialiseLibxml();
    if (text.size() > static_cast<std::size_t>(INT_MAX)) throw XMLParseError("Document is too large to parse");
    if (const auto line = crowdedStartTag(text)) throw XMLParseError(crowdedElementMessage(*line));
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context) throw std::bad_alloc();
    ParseRefusal refusal;
    context->_private = &refusal;
    context->sax->entityDecl = declareEntity;
    context->sax->serror = ignoreStructuredError;
    // Strict and quiet: no recovery, no DTD loading, no entity substitution, no network.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    static const char empty = '\0';
    xmlDocPtr doc = xmlCtxtReadMemory(context, text.data() ? text.data() : &empty, static_cast<int>(text.size()),
                                      nullptr, "UTF-8", options);
    if (!doc || refusal.message) {
        std::string description = refusal.message ? *refusal.message : describe(xmlCtxtGetLastError(context));
        if (doc) xmlFreeDoc(doc);
        xmlFreeParserCtxt(context);
        throw XMLParseError(description);
    }
    xmlFreeParserCtxt(context);
    doc->_private = new Graveyard();
    XMLDocument document(doc);
    EntityExpansion expansion(doc, text.size());
    resolveEntityReferences(doc, doc->children, expansion);
    return document;
}

XMLDocument::~XMLDocument() {
    if (!doc_) return;
    if (Graveyard* graveyard = graveyardOf(doc_)) {
        for (xmlNodePtr node : *graveyard) xmlFreeNode(node);
        delete graveyard;
    }
    xmlFreeDoc(doc_);
}

XMLDocument::XMLDocument(XMLDocument&& other) noexcept : doc_(other.doc_) { other.doc_ = nullptr; }

XMLDocument& XMLDocument::operator=(XMLDocument&& other) noexcept {
    if (this != &other) {
        XMLDocument old(std::move(*this));
        doc_ = other.doc_;
        other.doc_ = nullptr;
    }
    return *this;
}

XMLElement XMLDocument::root() const { return doc_ ? XMLElement(xmlDocGetRootElement(doc_)) : XMLElement(); }

std::string XMLDocument::serializeRoot() const { return root().serialize(); }

} // namespace qv
