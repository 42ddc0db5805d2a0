#pragma once
// Passes over the raw XML of a document, where markup rather than geometry matters.

#include <set>
#include <string>
#include <string_view>

#include "base/svg/xml_document.h"
#include "vec/fabrication/shape_model.h"

namespace qv::fabrication {

std::optional<ViewBox> parse_viewbox_numbers(std::string_view text);

// Counts visible use, image and text elements under `element` and copies the markup of
// each visible text element out of `source`, the text the tree was parsed from.
void svg_dom_visible_elements(const XMLElement& element, std::string_view source, SvgXmlFacts& facts);

// True when the element is or holds a drawable; fills the kinds met and the ids of groups
// holding drawables.
bool svg_dom_collect_drawables(const XMLElement& element, std::set<std::string>& kinds,
                               std::set<std::string>& layer_ids);

// View box and visible-element facts of a parsed document; `source` is the text it came from.
SvgXmlFacts read_xml_facts(const XMLDocument& document, std::string_view source);

struct ParsedXml {
    XMLDocument document;
    SvgXmlFacts facts;
};

// Parses without accepting a document type declaration. Throws XmlFactsError with
// "SVG XML parse failed: ..." on failure.
ParsedXml normalize_parse_xml(std::string_view svg_text);

class XmlFactsError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

}  // namespace qv::fabrication
