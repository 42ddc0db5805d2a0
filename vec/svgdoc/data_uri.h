#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv::svgdoc {

struct DataUri {
    std::string mediaType;  // lower case, parameters dropped; "text/plain" when absent
    std::vector<std::uint8_t> bytes;
};

// Decodes a "data:" URI (base64 or percent-encoded). Anything else, including a
// malformed payload, gives nullopt: documents never reach files or the network.
std::optional<DataUri> decodeDataUri(std::string_view uri);

}  // namespace qv::svgdoc
