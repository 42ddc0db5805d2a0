#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv {

// Standard alphabet, with padding, no line breaks.
std::string base64Encode(const std::vector<std::uint8_t>& bytes);

}  // namespace qv
