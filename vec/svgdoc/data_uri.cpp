#include "vec/svgdoc/data_uri.h"

#include <algorithm>
#include <cctype>

#include "vec/svgdoc/number_scanner.h"

namespace qv::svgdoc {

namespace {

int base64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+' || c == '-') return 62;
    if (c == '/' || c == '_') return 63;
    return -1;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string percentDecode(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size()) {
            const int hi = hexValue(text[i + 1]);
            const int lo = hexValue(text[i + 2]);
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

std::optional<std::vector<std::uint8_t>> base64Decode(std::string_view text) {
    std::vector<std::uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    unsigned buffer = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        if (isSvgSpace(c)) continue;
        if (c == '=') {
            padding = true;
            continue;
        }
        const int v = base64Value(c);
        if (v < 0 || padding) return std::nullopt;
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xff));
        }
    }
    return out;
}

}  // namespace

std::optional<DataUri> decodeDataUri(std::string_view uri) {
    uri = trimSpaces(uri);
    if (uri.size() < 5) return std::nullopt;
    std::string scheme(uri.substr(0, 5));
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
    if (scheme != "data:") return std::nullopt;
    const auto comma = uri.find(',');
    if (comma == std::string_view::npos) return std::nullopt;
    std::string header(uri.substr(5, comma - 5));
    std::transform(header.begin(), header.end(), header.begin(), [](unsigned char c) { return std::tolower(c); });
    header = percentDecode(header);
    const bool base64 = header.ends_with(";base64");
    DataUri result;
    result.mediaType = std::string(trimSpaces(std::string_view(header).substr(0, header.find(';'))));
    if (result.mediaType.empty()) result.mediaType = "text/plain";
    const auto payload = uri.substr(comma + 1);
    if (base64) {
        auto bytes = base64Decode(percentDecode(payload));
        if (!bytes) return std::nullopt;
        result.bytes = std::move(*bytes);
    } else {
        const std::string decoded = percentDecode(payload);
        result.bytes.assign(decoded.begin(), decoded.end());
    }
    return result;
}

}  // namespace qv::svgdoc
