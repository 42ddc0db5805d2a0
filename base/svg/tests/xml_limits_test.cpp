// Hostile documents end in little memory, with a message that says what is wrong; how long they take
// is the hostile-input benchmark's to watch.
#include "base/svg/xml_document.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/hostile_documents.h"
#include "tests/support/resource_use.h"

namespace qv {
namespace {

using testing::attributeList;
using testing::repeated;

// Peak resident memory allowed for any single parse, in megabytes.
constexpr double kPeakResidentMBLimit = 1024;

const std::string kSvgOpen = "<svg xmlns=\"http://www.w3.org/2000/svg\">";

// The message the parse fails with, within the limits; empty when it parses.
std::string failureOf(const std::string& text) {
    // Stays empty when the parse succeeds.
    std::string message;
    // measureUse runs the parse and records its resource use, including peak resident memory.
    const auto use = testing::measureUse([&] {
        try {
            XMLDocument::parse(text);
        } catch (const XMLParseError& error) {
            message = error.what();
        }
    });
    // Each document must also stay under the memory ceiling, whether it parses or not.
    EXPECT_LT(use.peakResidentMB, kPeakResidentMBLimit);
    return message;
}

TEST(XMLLimits, EntitiesThatExpandFarBeyondTheDocumentAreRefused) {
    const std::string wide = testing::entityAmplification();
    std::string nested = "<!DOCTYPE svg [<!ENTITY e0 \"lol\">";
    // Each entity names the previous one ten times, so e9 would expand to 10^9 copies of "lol".
    for (int i = 1; i < 10; ++i) {
        nested += "<!ENTITY e" + std::to_string(i) + " \"" + repeated("&e" + std::to_string(i - 1) + ";", 10) + "\">";
    }
    nested += "]>" + kSvgOpen + "<text>&e9;</text></svg>";
    // One attribute naming a 100000-byte entity 10000 times would need 10^9 bytes.
    const std::string inAttribute = "<!DOCTYPE svg [<!ENTITY a \"" + std::string(100000, 'x') + "\">]>" + kSvgOpen +
                                    "<rect id=\"" + repeated("&a;", 10000) + "\"/></svg>";
    // Ten times the document's own size.
    for (const auto& text : {wide, inAttribute}) {
        // The limit in the message is ten times the byte length of that document, so it differs
        // between the two inputs.
        EXPECT_EQ(failureOf(text),
                  "the document's entities expand to more than " + std::to_string(10 * text.size()) + " bytes of text");
    }
    // Deep nesting is refused with its own message, distinct from the size limit above.
    EXPECT_EQ(failureOf(nested).rfind("the document's entities name each other in a loop or expand too far", 0), 0u);
}

TEST(XMLLimits, EntitiesNamedAFewTimesStillExpand) {
    // Each of the 40 paths expands to 2000 copies of an 8-byte command, 16000 bytes, and the parse
    // must succeed.
    const std::string text = "<!DOCTYPE svg [<!ENTITY d \"" + repeated("M0 0L1 1", 2000) + "\">]>" + kSvgOpen +
                             repeated("<path d=\"&d;\"/>", 40) + "</svg>";
    EXPECT_EQ(failureOf(text), "");
    const XMLDocument document = XMLDocument::parse(text);
    EXPECT_EQ(document.root().childElements().size(), 40u);
    EXPECT_EQ(document.root().childElements().back().attribute("d")->size(), 16000u);
}

TEST(XMLLimits, ElementsWithMoreAttributesThanAnyDrawingAreRefused) {
    const std::string direct = testing::elementWithAttributes(200000);
    // The same element inside an entity, literally and written with character references.
    const std::string inEntity = "<!DOCTYPE svg [<!ENTITY r \"<rect" + attributeList(5000, '\'') + "/>\">]>" + kSvgOpen +
                                 "&r;</svg>";
    const std::string escaped = "<!DOCTYPE svg [<!ENTITY r \"&#60;rect" + attributeList(5000, '\'') + "/>\">]>" +
                                kSvgOpen + "&r;</svg>";
    // The limit is reported with the line of the offending element.
    EXPECT_EQ(failureOf(direct), "an element has more than 1000 attributes (line 2)");
    EXPECT_NE(failureOf(inEntity).find("an element has more than 1000 attributes"), std::string::npos);
    // The character reference for '<' inside the entity still builds an element, so the limit
    // applies there too.
    EXPECT_NE(failureOf(escaped).find("an element has more than 1000 attributes"), std::string::npos);
    // Quoted equals signs, comments and character data are not attributes.
    const std::string busy = kSvgOpen + "<!-- <g" + attributeList(2000, '"') + "> --><![CDATA[<g" + attributeList(2000, '"') +
                             ">]]><rect" + attributeList(999, '"') + " style=\"a=b" + std::string(2000, '=') + "\"/></svg>";
    // The rect stays within the limit, and the equals signs in its style value are not counted as
    // attributes.
    EXPECT_EQ(failureOf(busy), "");
}

TEST(XMLLimits, ParserLimitsAreExplainedInPlainWords) {
    // The svg root plus 300 groups nests 301 levels, beyond the 256 allowed.
    const std::string deep = kSvgOpen + repeated("<g>", 300) + repeated("</g>", 300) + "</svg>";
    // 11 << 20 is 11534336 bytes, above the 10 MB node limit, for both text content and an
    // attribute value.
    const std::string hugeText = kSvgOpen + "<text>" + std::string(11 << 20, 'x') + "</text></svg>";
    const std::string hugeAttribute = kSvgOpen + "<path d=\"" + std::string(11 << 20, '1') + "\"/></svg>";
    EXPECT_EQ(failureOf(deep).rfind("the document nests elements more than 256 levels deep", 0), 0u);
    EXPECT_EQ(failureOf(hugeText).rfind("a node of the document is larger than 10 MB", 0), 0u);
    EXPECT_EQ(failureOf(hugeAttribute).rfind("a node of the document is larger than 10 MB", 0), 0u);
}

}  // namespace
}  // namespace qv
