/*
 * Decodes a data: URI into a media type and raw bytes. The header before the first comma is
 * lowercased and percent-decoded. When the header ends in ;base64, the payload is percent-decoded,
 * stripped of SVG whitespace and base64-decoded; otherwise it is only percent-decoded.
 */
#include "vec/svgdoc/data_uri.h"

#include "base/encoding/base64.h"
#include "base/svg/number_scanner.h"
#include "base/strings/strings.h"

namespace qv::svgdoc {

namespace {

// Replaces each % followed by two hex digits with that byte: "a%20b" gives 'a', 2*16+0 = 32 (a
// space), 'b'. A % not followed by two hex digits is copied unchanged.
std::string percentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexDigitValue(text[i + 1]);
            const int lo = hexDigitValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

// Data URIs in documents are often wrapped over several lines.
std::string withoutSpaces(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (!isSvgSpace(c)) out.push_back(c);
    return out;
}

}  // namespace

std::optional<DataUri> decodeDataUri(std::string_view uri) {
    uri = trimSpaces(uri);
    if (uri.size() < 5) return std::nullopt;
    // The scheme is matched without regard to case, so "DATA:" is accepted.
    if (strings::toLower(uri.substr(0, 5)) != "data:") return std::nullopt;
    const auto comma = uri.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    const std::string header = percentDecode(strings::toLower(uri.substr(5, comma - 5)));
    const bool base64 = header.ends_with(";base64");
    DataUri result;
    // The media type is the header up to its first ';', so "image/png;base64" gives "image/png".
    result.mediaType = std::string(trimSpaces(std::string_view(header).substr(0, header.find(';'))));
    if (result.mediaType.empty()) result.mediaType = "text/plain";
    const auto payload = uri.substr(comma + 1);
    if (base64) {
        auto bytes = Base64::decode(withoutSpaces(percentDecode(payload)));
        if (!bytes) return std::nullopt;
        result.bytes = std::move(*bytes);
    } else {
        const std::string decoded = percentDecode(payload);
        result.bytes.assign(decoded.begin(), decoded.end());
    }
    return result;
}

}  // namespace qv::svgdoc
