/*
 * Builds the Pantone reference table once from the embedded JSON. Each row becomes a
 * RawPantoneEntry, whose hex becomes an RGB, a canonical hex and a Lab. Rows whose hex does not
 * parse are dropped silently. JSON errors become std::logic_error.
 */
#include "vec/fabrication/pantone_table.h"

#include <cctype>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "vec/fabrication/shape_writer.h"
#include "base/strings/strings.h"

namespace qv::fabrication {
namespace {

// −1 marks a character that is not a hex digit.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Example: "#FFaa00" gives 255, 170, 0; five or seven digits give nothing.
std::optional<RGB> parse_hex_color(std::string_view text) {
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    if (text.size() != 6) return std::nullopt;
    uint8_t bytes[3];
    for (int i = 0; i < 3; ++i) {
        const int high = hex_digit(text[2 * i]), low = hex_digit(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        bytes[i] = static_cast<uint8_t>(high * 16 + low);
    }
    return RGB{bytes[0], bytes[1], bytes[2]};
}

RawPantoneEntry raw_entry(const nlohmann::json& row) {
    // at() throws on a missing member, and get<std::array> on a cmyk of another length
    const auto& cmyk = row.at("cmyk");
    // This logic_error is not a JSON exception, so it passes through build_table's handler
    // unchanged.
    if (!cmyk.is_array() || cmyk.size() != 4) throw std::logic_error("cmyk must hold exactly 4 numbers");
    return {row.at("code").get<std::string>(), row.at("name").get<std::string>(), row.at("hex").get<std::string>(),
            cmyk.get<std::array<double, 4>>()};
}

std::vector<PantoneEntry> build_table() {
    std::vector<PantoneEntry> table;
    try {
        const auto rows = nlohmann::json::parse(kPantoneCoatedJson);
        for (const auto& row : rows)
            if (auto entry = pantone_parse_entry(raw_entry(row))) table.push_back(std::move(*entry));
    } catch (const nlohmann::json::exception& error) {
        throw std::logic_error(std::string("embedded Pantone table does not parse: ") + error.what());
    }
    return table;
}

}  // namespace

std::optional<PantoneEntry> pantone_parse_entry(const RawPantoneEntry& raw) {
    // Surrounding ASCII space is ignored, and the stored hex is rewritten from the parsed RGB.
    const auto rgb = parse_hex_color(strings::trimAsciiSpace(raw.hex));
    if (!rgb) return std::nullopt;
    return PantoneEntry{raw.code, raw.name, geometry_color_hex(*rgb), srgb_to_lab(*rgb), raw.cmyk, *rgb};
}

const std::vector<PantoneEntry>& pantone_table() {
    // A function-local static is initialised once, even across threads; if build_table throws, the
    // next call tries again.
    static const std::vector<PantoneEntry> table = build_table();
    return table;
}

}  // namespace qv::fabrication
