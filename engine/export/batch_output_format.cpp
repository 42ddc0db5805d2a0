/*
 * Keeps every per-format fact in one switch, factsOf, so that a format's raw name, file suffix and
 * binary flag are stated together. rawValue, isBinary and filename read that switch, and
 * fromRawValue and rawValueList walk kAllBatchOutputFormats through it. User input goes through
 * parse, which matches a trimmed, lower-cased spelling against a separate alias table. JSON
 * reading accepts only the exact raw values, through fromRawValue.
 */
#include "engine/export/batch_output_format.h"

#include <utility>

#include <nlohmann/json.hpp>

#include "base/strings/strings.h"

namespace qv {
namespace {

// The facts of one format: the name its records carry, what filename appends to the stem, and
// whether its bytes are not text.
struct FormatFacts {
    std::string_view raw;
    std::string_view suffix;
    bool binary;
};

FormatFacts factsOf(BatchOutputFormat format) {
    switch (format) {
        case BatchOutputFormat::svg: return {"svg", ".svg", false};
        case BatchOutputFormat::cutSvg: return {"cut-svg", "-cut.svg", false};
        case BatchOutputFormat::dxf: return {"dxf", ".dxf", false};
        case BatchOutputFormat::eps: return {"eps", ".eps", false};
        case BatchOutputFormat::pdf: return {"pdf", ".pdf", true};
        case BatchOutputFormat::png: return {"png", "@2x.png", true};
        case BatchOutputFormat::tsx: return {"tsx", ".tsx", false};
        case BatchOutputFormat::vue: return {"vue", ".vue", false};
        case BatchOutputFormat::swift: return {"swift", ".swift", false};
        case BatchOutputFormat::separations: return {"separations", "-separations.zip", true};
    }
    // Reached only for a value outside the enumerators, such as a cast integer; it yields the svg
    // facts so that the function still returns something.
    return {"svg", ".svg", false};
}

// Spellings that parse accepts, all already lower-case because parse lowers its input before
// comparing; every raw value is here too, and several aliases share one format.
constexpr std::pair<std::string_view, BatchOutputFormat> kSpellings[] = {
    {"svg", BatchOutputFormat::svg},
    {"cut-svg", BatchOutputFormat::cutSvg},
    {"cut_svg", BatchOutputFormat::cutSvg},
    {"cutsvg", BatchOutputFormat::cutSvg},
    {"dxf", BatchOutputFormat::dxf},
    {"eps", BatchOutputFormat::eps},
    {"pdf", BatchOutputFormat::pdf},
    {"png", BatchOutputFormat::png},
    {"png2x", BatchOutputFormat::png},
    {"png@2x", BatchOutputFormat::png},
    {"tsx", BatchOutputFormat::tsx},
    {"react-tsx", BatchOutputFormat::tsx},
    {"react_tsx", BatchOutputFormat::tsx},
    {"vue", BatchOutputFormat::vue},
    {"vue-sfc", BatchOutputFormat::vue},
    {"vue_sfc", BatchOutputFormat::vue},
    {"swift", BatchOutputFormat::swift},
    {"swiftui", BatchOutputFormat::swift},
    {"separations", BatchOutputFormat::separations},
    {"separations-zip", BatchOutputFormat::separations},
    {"separations_zip", BatchOutputFormat::separations},
    {"sep", BatchOutputFormat::separations},
};

}  // namespace

namespace BatchOutputFormats {

std::string_view rawValue(BatchOutputFormat format) {
    return factsOf(format).raw;
}

std::optional<BatchOutputFormat> fromRawValue(std::string_view raw) {
    // A linear scan through factsOf's raw names, so the match is case-sensitive: "CUT-SVG" or the
    // alias "cut_svg" give nothing here.
    for (const BatchOutputFormat format : kAllBatchOutputFormats) {
        if (factsOf(format).raw == raw)
            return format;
    }
    return std::nullopt;
}

bool isBinary(BatchOutputFormat format) {
    return factsOf(format).binary;
}

std::string filename(BatchOutputFormat format, std::string_view stem) {
    return std::string(stem) + std::string(factsOf(format).suffix);
}

std::optional<BatchOutputFormat> parse(std::string_view text) {
    // Example: " PNG@2x " trims to "PNG@2x", lowers to "png@2x" and matches the png entry.
    const std::string spelling = strings::toLower(strings::trim(text));
    for (const auto& [known, format] : kSpellings) {
        if (known == spelling)
            return format;
    }
    return std::nullopt;
}

std::string rawValueList() {
    std::string list;
    for (const BatchOutputFormat format : kAllBatchOutputFormats) {
        // The separator goes before every name but the first, so the list has no leading or
        // trailing comma.
        if (!list.empty())
            list += ", ";
        list += rawValue(format);
    }
    return list;
}

}  // namespace BatchOutputFormats

void to_json(nlohmann::json& json, BatchOutputFormat format) {
    json = std::string(BatchOutputFormats::rawValue(format));
}

void from_json(const nlohmann::json& json, BatchOutputFormat& format) {
    const auto raw = json.get<std::string>();
    const auto known = BatchOutputFormats::fromRawValue(raw);
    // Unknown text, including any alias that parse would accept, fails as the JSON library's
    // other_error 501, with the value passed for the library's diagnostics.
    if (!known)
        throw nlohmann::json::other_error::create(501, "Unknown batch output format '" + raw + "'", &json);
    format = *known;
}

}  // namespace qv
