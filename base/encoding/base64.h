#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::Base64 {

// Standard alphabet, with padding, no line breaks.
std::string encode(const std::vector<std::uint8_t>& bytes);

enum class Strictness {
    // The standard and the URL-safe alphabet; padding may be left out. Any other character, or
    // data after padding, gives nullopt. White space is not skipped: callers that allow it strip
    // it first.
    lenient,
    // Only the standard alphabet, in groups of four with exactly the padding the length needs,
    // as peers that exchange base64 over the wire write it.
    strict,
};

std::optional<std::vector<std::uint8_t>> decode(std::string_view text,
                                                Strictness strictness = Strictness::lenient);

}  // namespace qv::Base64
