/*
 * Replaces &, <, > and " with entities and copies every other byte unchanged, apostrophes and
 * UTF-8 included.
 */
#include "base/encoding/xml_escape.h"

namespace qv::XmlText {

std::string escapeAttribute(std::string_view text) {
    std::string out;
    // The output is never shorter than the input, so the input's size is the least it needs.
    out.reserve(text.size());
    for (char ch : text) {
        switch (ch) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += ch;
        }
    }
    return out;
}

}  // namespace qv::XmlText
