#pragma once
// Walks the serialised text of an element alongside the element's tree, node by node, so
// that the markup of each node can be cut out of one serialisation instead of making one
// per node. Any text that does not follow as the serialiser writes it is a fault here.

#include <string>
#include <string_view>

#include "base/svg/xml_document.h"

namespace qv::separations {

class SerializedMarkupCursor {
  public:
    explicit SerializedMarkupCursor(const std::string& markup) : markup_(markup) {}

    bool atEnd() const { return position_ == markup_.size(); }

    // The start tag at the cursor, "<g ...>", or "<g .../>" for an element without content.
    std::string_view startTag();
    // Steps over exactly this text.
    void skip(std::string_view expected);
    // The text, CDATA section, comment or processing instruction at the cursor.
    std::string_view nonElement(XMLNode::Kind kind);

  private:
    std::string_view takeThrough(std::string_view end);

    const std::string& markup_;
    std::size_t position_ = 0;
};

}  // namespace qv::separations
