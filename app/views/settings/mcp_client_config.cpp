/*
 * Builds the texts an MCP client needs to start this app's executable. Candidate paths are probed
 * in order and the first executable file wins; if none is, an unchecked fallback is used. The
 * chosen path then goes into a shell command for Claude Code and into a JSON configuration
 * snippet. In the shell command, paths made only of plain characters stay bare and any other path
 * is single-quoted; in the snippet, each string is written by the JSON writer. No state is kept
 * between calls.
 */
#include "app/views/settings/mcp_client_config.h"

#include <algorithm>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "base/encoding/shell_quote.h"
#include "base/files/home_folder.h"
#include "base/json/pretty_json.h"
#include "base/resources/running_executable.h"

namespace qv::app::settings {
namespace fs = std::filesystem;
namespace {

constexpr const char* kServerName = "quorvel";
constexpr const char* kServerArgument = "mcp";

bool isExecutableFile(const fs::path& file) {
    std::error_code error;
    // The error_code overload makes is_regular_file report false instead of throwing on a missing
    // or unreadable path; access with X_OK then checks this process's execute permission.
    return fs::is_regular_file(file, error) && ::access(file.c_str(), X_OK) == 0;
}

// Characters a shell never reads as anything but part of a path.
bool isPlainPathCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c == '/' || c == '-';
}

std::string shellWord(const std::string& path) {
    // An empty path is never returned bare, since it would vanish as a shell word. For example,
    // "/usr/bin/quorvel" stays as it is, while a path containing a space goes to quoting.
    if (!path.empty() && std::all_of(path.begin(), path.end(), isPlainPathCharacter))
        return path;
    return ShellText::singleQuoted(path);
}

std::string jsonString(const std::string& text) {
    PrettyJSON::WriteOptions options;
    // A file name is bytes; what is not UTF-8 in it cannot be written as JSON text otherwise.
    options.replaceInvalidUtf8 = true;
    return PrettyJSON::write(nlohmann::json(text), options);
}

}  // namespace

MCPBinaryCandidates systemMCPBinaryCandidates() {
    MCPBinaryCandidates found;
    found.candidates.push_back("/usr/local/bin/quorvel");
    if (const fs::path home = HomeFolder::path(); !home.empty())
        found.candidates.push_back(home / ".local" / "bin" / "quorvel");
    if (const auto running = resources::runningExecutable())
        found.candidates.push_back(*running);
    found.fallback = "/usr/bin/quorvel";
    return found;
}

std::string resolvedMCPBinaryPath(const MCPBinaryCandidates& candidates) {
    for (const fs::path& candidate : candidates.candidates)
        if (isExecutableFile(candidate))
            return candidate.string();
    return candidates.fallback.string();
}

std::string claudeMCPAddCommand(const std::string& binaryPath) {
    // Example: for "/usr/local/bin/quorvel" this gives "claude mcp add quorvel --
    // /usr/local/bin/quorvel mcp"; the "--" ends claude's own options, so the executable and its
    // argument follow as the server's command.
    return std::string("claude mcp add ") + kServerName + " -- " + shellWord(binaryPath) + " " + kServerArgument;
}

std::string mcpServersConfigJSON(const std::string& binaryPath) {
    // Only the three values pass through jsonString; the surrounding layout is fixed text, so the
    // snippet has the same eight lines whatever the path.
    return std::string("{\n") +
           "  \"mcpServers\": {\n" +
           "    " + jsonString(kServerName) + ": {\n" +
           "      \"command\": " + jsonString(binaryPath) + ",\n" +
           "      \"args\": [" + jsonString(kServerArgument) + "]\n" +
           "    }\n" +
           "  }\n" +
           "}";
}

}  // namespace qv::app::settings
