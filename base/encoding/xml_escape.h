#pragma once

#include <string>
#include <string_view>

namespace qv::XmlText {

// The text made safe inside a double-quoted attribute value (also valid as element text).
std::string escapeAttribute(std::string_view text);

}  // namespace qv::XmlText
