#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace qv::fonts {

struct DecodedChar {
    char32_t codepoint = 0;
    std::size_t offset = 0;  // byte offset in the text
    std::size_t length = 0;  // bytes
};

// Characters of valid UTF-8 text (see toValidUtf8).
std::vector<DecodedChar> decodeUtf8(std::string_view text);
// The text with every malformed sequence replaced by U+FFFD.
std::string toValidUtf8(std::string_view text);

}  // namespace qv::fonts
