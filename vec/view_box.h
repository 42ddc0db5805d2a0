#pragma once

#include <cstdint>
#include <string>

namespace qv::vec {

// Gives the first <svg start tag a view box of the image's pixel size, directly before its
// closing ">", unless the tag already has one (any letter case). Text without such a tag is
// returned unchanged; nothing else is parsed.
std::string insert_view_box(std::string svg, uint32_t width, uint32_t height);

}  // namespace qv::vec
