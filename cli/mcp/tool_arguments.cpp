/*
 * Reads MCP tool arguments from a JSON object leniently: when the key is absent, the arguments are
 * not an object or the value is of the wrong kind, each reader returns nullopt or a fallback
 * instead of throwing. member is the single lookup every typed reader goes through. argMode and
 * parseMode turn mode text into NativeTraceMode through normalizedID, and expandedPath hands tilde
 * expansion to HomeFolder.
 */
#include "cli/mcp/tool_arguments.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "base/files/home_folder.h"
#include "base/svg/text_utils.h"
#include "base/strings/strings.h"

namespace qv::MCPTools {
namespace {

// Non-object arguments, such as null or an array, count as having no members; the returned pointer
// is valid only while args is alive and unchanged.
const nlohmann::json* member(const Arguments& args, std::string_view key) {
    if (!args.is_object())
        return nullptr;
    const auto found = args.find(key);
    return found == args.end() ? nullptr : &*found;
}

}  // namespace

std::optional<std::string> argString(const Arguments& args, std::string_view key) {
    const nlohmann::json* value = member(args, key);
    if (value == nullptr || !value->is_string())
        return std::nullopt;
    return value->get<std::string>();
}

std::optional<bool> argOptionalBool(const Arguments& args, std::string_view key) {
    const nlohmann::json* value = member(args, key);
    if (value == nullptr || !value->is_boolean())
        return std::nullopt;
    return value->get<bool>();
}

// Any non-boolean value, the string "false" and null included, yields the fallback.
bool argBool(const Arguments& args, std::string_view key, bool fallback) {
    return argOptionalBool(args, key).value_or(fallback);
}

std::optional<double> argDouble(const Arguments& args, std::string_view key) {
    const nlohmann::json* value = member(args, key);
    std::optional<double> number;
    if (value != nullptr && value->is_number())
        number = value->get<double>();
    else if (value != nullptr && value->is_string())
        number = svgtext::parseCNumber(value->get_ref<const std::string&>());
    // Non-finite results are dropped, which covers "inf" and "nan" strings.
    if (number && !std::isfinite(*number))
        return std::nullopt;
    return number;
}

std::optional<std::vector<std::string>> argStringArray(const Arguments& args, std::string_view key) {
    const nlohmann::json* value = member(args, key);
    // An absent key gives nullopt, which callers can tell apart from an empty list.
    if (value == nullptr)
        return std::nullopt;
    std::vector<std::string> items;
    if (value->is_string()) {
        // Text is split on commas, trimmed and stripped of empty pieces, so " , " yields an empty
        // vector rather than nullopt.
        for (const std::string_view piece : strings::split(value->get_ref<const std::string&>(), ",")) {
            const std::string_view item = strings::trim(piece);
            if (!item.empty())
                items.emplace_back(item);
        }
        return items;
    }
    if (!value->is_array())
        return std::nullopt;
    // Array elements are kept as sent and non-strings are skipped, so an array holding only
    // numbers yields an empty vector.
    for (const nlohmann::json& element : *value) {
        if (element.is_string())
            items.push_back(element.get<std::string>());
    }
    return items;
}

std::optional<NativeTraceMode> parseMode(std::string_view text) {
    return nativeTraceModeFromRaw(normalizedID(text));
}

ModeArgument argMode(const Arguments& args) {
    // A missing or non-string mode defaults to "accurate"; the text is lowercased but left
    // untrimmed for messages, so "Vector" returns text "vector" with no mode, and the caller can
    // report it with unsupportedModeMessage.
    std::string text = strings::toLower(argString(args, "mode").value_or("accurate"));
    const std::optional<NativeTraceMode> mode = parseMode(text);
    return {std::move(text), mode};
}

std::string unsupportedModeMessage(const std::string& modeText) {
    return "Unsupported mode '" + modeText + "'; expected auto, accurate, fast, or facetor.";
}

std::filesystem::path expandedPath(const std::string& text) {
    return HomeFolder::expandingTilde(text);
}

std::string normalizedID(std::string_view text) {
    // Trims, then lowercases: " Accurate\n" becomes "accurate".
    return strings::toLower(strings::trim(text));
}

}  // namespace qv::MCPTools
