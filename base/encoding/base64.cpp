/*
 * Encodes bytes as padded standard base64 and decodes it back, either leniently, which also
 * accepts '-' and '_' and tolerates missing padding, or strictly, where the whole text's shape is
 * checked before any decoding. Decoding maps each character to six bits, adds them to a bit buffer
 * and emits a byte whenever eight bits are ready.
 */
#include "base/encoding/base64.h"

namespace qv::Base64 {

namespace {

// Gives -1 for anything outside the chosen alphabet, '=' included; decode deals with padding
// itself before calling this.
int sextetValue(char c, Strictness strictness) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    if (strictness == Strictness::lenient && c == '-') return 62;
    if (strictness == Strictness::lenient && c == '_') return 63;
    return -1;
}

// Whole groups of four, the '=' only in the last group's final one or two places.
bool hasStrictShape(std::string_view text) {
    // For example "QQ==" passes (two pads at the end), "Q===" fails (three pads) and "QQ=A" fails
    // (a character after a pad).
    if (text.size() % 4 != 0)
        return false;
    const std::size_t firstPad = text.find('=');
    if (firstPad == std::string_view::npos)
        return true;
    const std::size_t padCount = text.size() - firstPad;
    return padCount <= 2 && text.find_first_not_of('=', firstPad) == std::string_view::npos;
}

}  // namespace

std::string encode(const std::vector<std::uint8_t>& bytes) {
    static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Four characters for each three bytes, rounded up: 5 bytes give (5 + 2) / 3 = 2 groups, so 8
    // characters.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v =
            (std::uint32_t(bytes[i]) << 16) | (std::uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // One leftover byte gives two characters and "=="; two give three characters and "=". For
    // example 0x4D yields sextets 19 and 16, so "TQ==".
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t v = std::uint32_t(bytes[i]) << 16;
        if (rest == 2)
            v |= std::uint32_t(bytes[i + 1]) << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::optional<std::vector<std::uint8_t>> decode(std::string_view text, Strictness strictness) {
    if (strictness == Strictness::strict && !hasStrictShape(text))
        return std::nullopt;
    std::vector<std::uint8_t> out;
    out.reserve(text.size() * 3 / 4);
    // Older bits are shifted out of the unsigned buffer without harm, because only its lowest bits
    // + 8 bits are ever read.
    unsigned buffer = 0;
    int bits = 0;
    bool padding = false;
    for (char c : text) {
        // Once a '=' has been seen, any later non-'=' character gives nullopt, in lenient mode as
        // well.
        if (c == '=') {
            padding = true;
            continue;
        }
        const int v = sextetValue(c, strictness);
        if (v < 0 || padding) return std::nullopt;
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        // Leftover bits that never reach 8 are dropped: "TQ" fills 12 bits, emits 0x4D and
        // discards the last 4.
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((buffer >> bits) & 0xff));
        }
    }
    return out;
}

}  // namespace qv::Base64
