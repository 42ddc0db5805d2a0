#pragma once
// How tools read their arguments: leniently, by JSON kind. A value of the wrong kind counts as
// absent (or as the default), never as an error of its own.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/pipeline/native_engine_protocol.h"

namespace qv::MCPTools {

using Arguments = nlohmann::json;  // an object

// A JSON string exactly as sent (untrimmed, possibly empty).
std::optional<std::string> argString(const Arguments& args, std::string_view key);
// A JSON Boolean; `fallback` for anything else ("true" and 1 included).
bool argBool(const Arguments& args, std::string_view key, bool fallback);
// A JSON Boolean; absent for anything else.
std::optional<bool> argOptionalBool(const Arguments& args, std::string_view key);
// A JSON number, or a JSON string read whole as a C-locale number (no blanks around it).
// Infinite and not-a-number results count as absent: no option of these tools has a use for
// them.
std::optional<double> argDouble(const Arguments& args, std::string_view key);
// A JSON string: its comma-separated pieces, trimmed, empty ones dropped. A JSON array: its
// string elements exactly as sent, other elements skipped.
std::optional<std::vector<std::string>> argStringArray(const Arguments& args, std::string_view key);
// Trimmed and lower-cased, then "auto", "fast", "accurate" or "facetor".
std::optional<NativeTraceMode> parseMode(std::string_view text);

// The "mode" argument of the conversion tools: its text ("accurate" when absent), lower-cased, and
// the mode it names.
struct ModeArgument {
    std::string text;
    std::optional<NativeTraceMode> mode;
};
ModeArgument argMode(const Arguments& args);
// The error text for a mode no tool knows.
std::string unsupportedModeMessage(const std::string& modeText);

// A path argument as the user means it: a leading "~" is the home folder; a relative path stays
// relative to the working folder.
std::filesystem::path expandedPath(const std::string& text);

// Trimmed of white space and line ends, lower-cased.
std::string normalizedID(std::string_view text);

}  // namespace qv::MCPTools
