#pragma once
// The tags of raw XML text in order, found without parsing it: where elements start and end in
// the bytes, so that markup can be copied out, or added to, exactly as written.

#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>

namespace qv::fabrication {

struct ScannedTag {
    std::string_view name;  // qualified, as written
    std::size_t start = 0;  // of the '<'
    std::size_t name_end = 0;
    std::size_t end = 0;    // one past the '>'
    bool closing = false;   // </name>
    bool empty = false;     // <name ... />
};

// Every start, end and empty-element tag of `source` in order; comments, CDATA sections,
// processing instructions and declarations are stepped over.
void scan_tags(std::string_view source, const std::function<void(const ScannedTag&)>& visit);

// Where the value of the attribute `name` of the start tag sits: its first byte and its quote;
// nothing when the tag has no such attribute.
struct AttributeValue {
    std::size_t begin = 0;
    std::size_t end = 0;  // the closing quote
    char quote = '"';
};
std::optional<AttributeValue> find_attribute(std::string_view source, const ScannedTag& tag, std::string_view name);

}  // namespace qv::fabrication
