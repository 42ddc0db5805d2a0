/*
 * Wraps XMLDocument::parse so callers see a single error type: the parser's message travels in
 * SVGRepairError::xmlParseFailed, and a rootless document raises missingRoot.
 */
#include "base/svg/svg_parse.h"

namespace qv::svgparse {

XMLDocument parseWithRoot(std::string_view svg) {
    XMLDocument document;
    try {
        document = XMLDocument::parse(svg);
    } catch (const XMLParseError& error) {
        throw SVGRepairError::xmlParseFailed(error.what());
    }
    if (!document.root()) throw SVGRepairError::missingRoot();
    return document;
}

} // namespace qv::svgparse
