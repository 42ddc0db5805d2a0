/*
 * Holds the built-in palettes, the hex-list parser and palette creation. The parser splits text at
 * separators, trims and lower-cases each entry and adds a missing "#". It keeps entries with 3 or
 * 6 hex digits, doubling the 3-digit form, drops repeats and caps the count. makePalette takes the
 * parser's valid colours and a trimmed, length-cut name.
 */
#include "app/services/brand_palette.h"

#include <algorithm>
#include <cctype>
#include <unordered_set>

#include "base/strings/strings.h"

namespace qv::app::BrandPalettes {
namespace {

// Each of these ends an entry; two in a row make an empty entry, which is skipped.
constexpr std::string_view kSeparators = ", \n\t;";

bool isHexBody(std::string_view body) {
    // The char is passed as unsigned char, because isxdigit is undefined for negative values.
    return (body.size() == 3 || body.size() == 6) &&
           std::all_of(body.begin(), body.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// The first `characters` characters of UTF-8 text: continuation bytes never start one.
std::string_view leadingCharacters(std::string_view text, std::size_t characters) {
    std::size_t seen = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Bytes of the form 10xxxxxx continue a character, so they are not counted.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        // The text is cut just before the character that would exceed the limit: "héllo" with 2
        // gives "hé", whose é is two bytes.
        if (seen++ == characters)
            return text.substr(0, i);
    }
    return text;
}

}  // namespace

const std::vector<BrandPalette>& builtInPalettes() {
    // Built once, on the first call.
    static const std::vector<BrandPalette> palettes{
        {QUuid("11111111-1111-1111-1111-111111111111"),
         "System Colors",
         {"#0a84ff", "#ff3b30", "#34c759", "#ff9500", "#1c1c1e", "#ffffff"}},
        {QUuid("22222222-2222-2222-2222-222222222222"), "Monochrome Ink", {"#111111", "#6b7280", "#ffffff"}},
        {QUuid("33333333-3333-3333-3333-333333333333"),
         "Screen Print 4-Spot",
         {"#e63946", "#1d3557", "#f4a261", "#f1faee"}},
    };
    return palettes;
}

bool isBuiltIn(const QUuid& id) {
    const auto& palettes = builtInPalettes();
    return std::any_of(palettes.begin(), palettes.end(), [&](const BrandPalette& palette) { return palette.id == id; });
}

ParsedHexList parseHexListDetailed(std::string_view text) {
    ParsedHexList parsed;
    std::unordered_set<std::string> seenValid, seenInvalid;
    std::size_t start = 0;
    // The loop runs while start <= size, so the last entry is read even without a trailing
    // separator. A missing separator (npos) is clamped to the text's end, and start then becomes
    // size + 1, which ends the loop. Empty text yields one empty piece, which is skipped.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find_first_of(kSeparators, start), text.size());
        const std::string_view piece = strings::trim(text.substr(start, end - start));
        start = end + 1;
        if (piece.empty())
            continue;
        std::string colour = strings::toLower(piece);
        if (colour.front() != '#')
            colour.insert(colour.begin(), '#');
        const std::string_view body = std::string_view(colour).substr(1);
        if (!isHexBody(body)) {
            // Rejected entries are kept as typed after trimming: "XYZ" and "xyz" both appear, but
            // a repeated "xyz" appears once.
            if (seenInvalid.emplace(piece).second)
                parsed.invalid.emplace_back(piece);
            continue;
        }
        if (body.size() == 3)
            colour = {'#', body[0], body[0], body[1], body[1], body[2], body[2]};
        if (!seenValid.insert(colour).second)
            continue;
        // Distinct valid colours past the limit are only counted.
        if (parsed.valid.size() < kMaxColors)
            parsed.valid.push_back(std::move(colour));
        else
            ++parsed.beyondLimit;
    }
    return parsed;
}

std::vector<std::string> parseHexList(std::string_view text) {
    return parseHexListDetailed(text).valid;
}

std::optional<BrandPalette> makePalette(std::string_view name, std::string_view rawHexes) {
    std::vector<std::string> hexes = parseHexList(rawHexes);
    if (hexes.empty())
        return std::nullopt;
    // The name is trimmed before cutting, so leading spaces use none of the 64 characters, and
    // trimmed again because the cut may end in spaces.
    const std::string_view trimmed = strings::trim(leadingCharacters(strings::trim(name), kMaxNameLength));
    // Each call makes a new id, so the same name and colours give distinct palettes.
    return BrandPalette{QUuid::createUuid(), trimmed.empty() ? "Custom Palette" : std::string(trimmed),
                        std::move(hexes)};
}

}  // namespace qv::app::BrandPalettes
