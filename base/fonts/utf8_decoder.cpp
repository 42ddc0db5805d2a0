/*
 * Decodes UTF-8 one well-formed sequence at a time. sequenceAt checks a single sequence,
 * decodeUtf8 lists the code points with their byte offsets and lengths, and toValidUtf8 copies
 * valid sequences while replacing each bad byte with U+FFFD.
 */
#include "base/fonts/utf8_decoder.h"

namespace qv::fonts {

namespace {

// Length and value of the well-formed sequence at `at`, or length 0.
std::size_t sequenceAt(std::string_view text, std::size_t at, char32_t& value) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        value = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t min = 0;
    // Leads C0, C1 and above F4 are rejected outright; min then rejects overlong forms, so E0 80
    // 80 decodes to 0, below 0x800, and fails.
    if (lead >= 0xc2 && lead <= 0xdf) length = 2, value = lead & 0x1f, min = 0x80;
    else if (lead >= 0xe0 && lead <= 0xef) length = 3, value = lead & 0x0f, min = 0x800;
    else if (lead >= 0xf0 && lead <= 0xf4) length = 4, value = lead & 0x07, min = 0x10000;
    else return 0;
    if (at + length > text.size()) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xc0) != 0x80) return 0;
        value = (value << 6) | (byte(at + i) & 0x3f);
    }
    if (value < min || value > 0x10ffff || (value >= 0xd800 && value <= 0xdfff)) return 0;
    return length;
}

}  // namespace

std::vector<DecodedChar> decodeUtf8(std::string_view text) {
    std::vector<DecodedChar> out;
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t value = 0;
        const std::size_t length = sequenceAt(text, i, value);
        // Only one byte is skipped, so decoding picks up again at the next byte and every bad byte
        // gets its own replacement.
        if (length == 0) {
            out.push_back({0xfffd, i, 1});
            ++i;
            continue;
        }
        out.push_back({value, i, length});
        i += length;
    }
    return out;
}

std::string toValidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        char32_t value = 0;
        const std::size_t length = sequenceAt(text, i, value);
        if (length == 0) {
            out += "\xef\xbf\xbd";
            ++i;
            continue;
        }
        out.append(text.substr(i, length));
        i += length;
    }
    return out;
}

}  // namespace qv::fonts
