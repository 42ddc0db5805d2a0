#pragma once
// A namespace-aware parse without recovery, as librsvg and other strict readers parse: the tests'
// check that a written SVG opens anywhere, not only in our own lenient reader, which takes an
// undeclared prefix without a word.

#include <libxml/parser.h>

#include <string>
#include <string_view>

namespace qv::fabrication::testing {

// Empty when the text is well-formed XML and declares every prefix it uses; otherwise the
// parser's messages.
inline std::string strict_xml_problems(std::string_view text) {
    std::string problems;
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    context->_private = &problems;
    context->sax->serror = [](void* data, xmlErrorPtr error) {
        auto* found = static_cast<std::string*>(static_cast<xmlParserCtxtPtr>(data)->_private);
        if (error && error->message) *found += error->message;
    };
    xmlDocPtr document =
        xmlCtxtReadMemory(context, text.data(), static_cast<int>(text.size()), nullptr, "UTF-8", XML_PARSE_NONET);
    if (!document || !context->wellFormed || !context->nsWellFormed)
        if (problems.empty()) problems = "not well-formed";
    if (document) xmlFreeDoc(document);
    xmlFreeParserCtxt(context);
    return problems;
}

}  // namespace qv::fabrication::testing
