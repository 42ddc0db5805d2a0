/*
 * Checks the XML wrapper's contract: malformed text throws an XMLParseError with a readable
 * message, and declared entities expand without reading files. Serialising writes the root alone
 * with empty elements self-closed, and names and namespaces resolve with prefixes. Attribute edits
 * keep document order, and element handles stay usable across removal, reinsertion and content
 * edits. XMLHelpers adds pre-order traversal and default namespace insertion on top of the
 * document API.
 */
#include "base/svg/xml_document.h"
#include "base/svg/xml_helpers.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace qv {
namespace {

// Maps elements to their local names so traversal order can be compared as a list.
std::vector<std::string> localNames(const std::vector<XMLElement>& elements) {
    std::vector<std::string> names;
    for (const auto& element : elements) names.push_back(XMLHelpers::localName(element));
    return names;
}

TEST(XMLDocument, MalformedTextThrowsTheParserDescription) {
    // Empty text, mismatched tags, repeated attributes, two roots and plain text must each throw.
    for (const char* text : {"", "<svg><g></svg>", "<svg a='1' a='2'/>", "<svg/><svg/>", "plain"}) {
        try {
            XMLDocument::parse(text);
            ADD_FAILURE() << "parsed: " << text;
        } catch (const XMLParseError& error) {
            EXPECT_GT(std::string(error.what()).size(), 5u) << text;
        }
    }
    try {
        XMLDocument::parse("<svg>\n<g>\n</svg>");
    } catch (const XMLParseError& error) {
        // The line count starts at 1, and the mismatched end tag sits on the third line.
        EXPECT_NE(std::string(error.what()).find("line 3"), std::string::npos) << error.what();
    }
}

TEST(XMLDocument, DeclaredEntitiesNeverReadLocalFiles) {
    // Writes a file whose content must never reach the parsed document.
    auto secretPath = std::filesystem::temp_directory_path() / "qv_xml_entity_secret.txt";
    {
        // The stream is a temporary, so the file is flushed and closed before parsing starts.
        std::ofstream(secretPath) << "TOP-SECRET-CONTENT";
    }
    std::string text = "<!DOCTYPE svg [<!ENTITY leak SYSTEM \"file://" + secretPath.string() +
                       "\"><!ENTITY name \"Acme &amp; Co\">]>"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\"><text title=\"&name;\">&leak;[&name;]</text></svg>";
    XMLDocument doc = XMLDocument::parse(text);
    XMLElement textElement = doc.root().childElements().at(0);
    // The external entity contributes nothing, while the internal one expands, with its own &amp;
    // decoded, both in text and in the attribute.
    EXPECT_EQ(textElement.textContent(), "[Acme & Co]");
    EXPECT_EQ(textElement.attribute("title"), "Acme & Co");
    std::string out = doc.serializeRoot();
    EXPECT_EQ(out.find("TOP-SECRET"), std::string::npos) << out;
    // The result stands on its own: no reference to the dropped DTD is left.
    XMLDocument again = XMLDocument::parse(out);
    EXPECT_EQ(again.root().childElements().at(0).textContent(), "[Acme & Co]");
    std::filesystem::remove(secretPath);
}

TEST(XMLDocument, SerialisesTheRootAloneWithEmptyElementsSelfClosed) {
    XMLDocument doc = XMLDocument::parse(
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<!-- before --><?pi x?>"
        "<svg xmlns=\"http://www.w3.org/2000/svg\"><g id=\"a\"></g><text>caf\xC3\xA9 &lt;1&gt;</text></svg><!-- after -->");
    // The declaration, the comments and the processing instruction outside the root are dropped,
    // and escaped characters stay escaped on output.
    EXPECT_EQ(doc.serializeRoot(),
              "<svg xmlns=\"http://www.w3.org/2000/svg\"><g id=\"a\"/><text>caf\xC3\xA9 &lt;1&gt;</text></svg>");
}

TEST(XMLDocument, NamesOfPrefixedAndUndeclaredPrefixElements) {
    XMLDocument doc = XMLDocument::parse("<svg:svg xmlns:svg=\"http://www.w3.org/2000/svg\"><svg:rect/><x:y a:b=\"1\"/></svg:svg>");
    XMLElement root = doc.root();
    EXPECT_EQ(root.name(), "svg:svg");
    EXPECT_EQ(root.localName(), "svg");
    EXPECT_EQ(root.prefix(), "svg");
    EXPECT_EQ(root.namespaceURI(), kSVGNamespace);
    auto children = root.childElements();
    EXPECT_EQ(localNames(children), (std::vector<std::string>{"rect", "y"}));
    EXPECT_EQ(children[1].name(), "x:y");
    // The prefix x is never declared, so the element has no namespace but keeps its prefixed name.
    EXPECT_EQ(children[1].namespaceURI(), "");
    EXPECT_EQ(children[1].attribute("a:b"), "1");
    EXPECT_EQ(children[1].attributes().at(0).localName, "b");
}

TEST(XMLDocument, AttributesKeepTheirPlaceAndNewOnesAppend) {
    XMLDocument doc = XMLDocument::parse(
        "<svg xmlns:xlink=\"http://www.w3.org/1999/xlink\" x=\"1\" y=\"2\"/>");
    XMLElement root = doc.root();
    // Setting an existing attribute replaces its value in place, while new attributes go at the
    // end.
    XMLHelpers::setAttribute(root, "x", "10");
    XMLHelpers::setAttribute(root, "z", "3");
    XMLHelpers::setAttribute(root, "xlink:href", "#a");
    std::vector<std::string> names;
    for (const auto& attribute : root.attributes()) names.push_back(attribute.name + "=" + attribute.value);
    EXPECT_EQ(names, (std::vector<std::string>{"x=10", "y=2", "z=3", "xlink:href=#a"}));
    // The xlink prefix resolves through the declaration on the root.
    EXPECT_EQ(root.attributes().back().namespaceURI, kXLinkNamespace);
    // removeAttribute reports whether something was removed, so a second call returns false.
    EXPECT_TRUE(root.removeAttribute("y"));
    EXPECT_FALSE(root.removeAttribute("y"));
    // Attribute names match case-sensitively.
    EXPECT_FALSE(root.hasAttribute("X"));
}

TEST(XMLDocument, AllDescendantsIsPreOrderIncludingTheStart) {
    XMLDocument doc = XMLDocument::parse("<g><a/>text<!--c--><b><c/></b></g>");
    EXPECT_EQ(localNames(XMLHelpers::allDescendants(doc.root())), (std::vector<std::string>{"g", "a", "b", "c"}));
    // children counts every node (element, text, comment and element), while the traversal lists
    // elements only.
    EXPECT_EQ(doc.root().children().size(), 4u);
    // A leaf yields just itself.
    EXPECT_EQ(XMLHelpers::allDescendants(doc.root().childElements()[0]).size(), 1u);
}

TEST(XMLDocument, EnsureSVGNamespace) {
    struct Case {
        const char* input;
        const char* expected;
    } cases[] = {
        {"<svg><g/></svg>", "<svg xmlns=\"http://www.w3.org/2000/svg\"><g/></svg>"},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"/>", "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"},
        {"<svg xmlns=\"urn:other\"/>", "<svg xmlns=\"urn:other\"/>"},
        {"<s:svg xmlns:s=\"http://www.w3.org/2000/svg\"/>", "<s:svg xmlns:s=\"http://www.w3.org/2000/svg\"/>"},
    };
    // A namespace is added only when the root has no default one; another default namespace or a
    // prefixed SVG root is left alone.
    for (const Case& c : cases) {
        XMLDocument doc = XMLDocument::parse(c.input);
        XMLElement root = doc.root();
        XMLHelpers::ensureSVGNamespace(root);
        EXPECT_EQ(doc.serializeRoot(), c.expected) << c.input;
    }
}

TEST(XMLDocument, TreeEditsKeepHandlesValid) {
    XMLDocument doc = XMLDocument::parse("<svg><text>a<tspan>b</tspan>c</text><g/></svg>");
    XMLElement root = doc.root();
    XMLElement text = root.childElements()[0];
    XMLElement group = root.childElements()[1];
    XMLNode firstText = text.firstChild();
    // Appended text must stay its own node, not merge into a neighbour and vanish.
    XMLNode added = text.appendText("d");
    EXPECT_EQ(added.content(), "d");
    EXPECT_EQ(text.textContent(), "abcd");
    text.remove();
    // Handles to nodes inside a removed element remain readable.
    EXPECT_EQ(firstText.content(), "a");
    EXPECT_EQ(doc.serializeRoot(), "<svg><g/></svg>");
    group.appendChild(text);
    // Reinsertion moves the same subtree, appended text included.
    EXPECT_EQ(doc.serializeRoot(), "<svg><g><text>a<tspan>b</tspan>cd</text></g></svg>");
    XMLElement rect = group.insertElementBefore("rect", text);
    rect.setAttribute("width", "1");
    // Setting text content replaces every child, the tspan too.
    text.setTextContent("new");
    EXPECT_EQ(doc.serializeRoot(), "<svg><g><rect width=\"1\"/><text>new</text></g></svg>");
    EXPECT_EQ(rect.parent(), group);
    EXPECT_FALSE(root.parent());
}

TEST(XMLDocument, NewElementsTakeTheDefaultNamespaceInScope) {
    XMLDocument doc = XMLDocument::parse("<svg xmlns=\"http://www.w3.org/2000/svg\"/>");
    XMLElement g = doc.root().appendElement("g");
    // The new element inherits the root's default namespace without writing a redundant xmlns of
    // its own.
    EXPECT_EQ(g.namespaceURI(), kSVGNamespace);
    EXPECT_EQ(doc.serializeRoot(), "<svg xmlns=\"http://www.w3.org/2000/svg\"><g/></svg>");
}

} // namespace
} // namespace qv
