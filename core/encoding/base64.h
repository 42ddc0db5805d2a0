#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::Base64 {

// Standard alphabet, with padding, no line breaks.
std::string encode(const std::vector<std::uint8_t>& bytes);

// Accepts the standard and the URL-safe alphabet; padding may be left out. Any other
// character, or data after padding, gives nullopt. White space is not skipped here:
// callers that allow it strip it first.
std::optional<std::vector<std::uint8_t>> decode(std::string_view text);

}  // namespace qv::Base64
