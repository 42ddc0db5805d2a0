#pragma once
// What the Integrations pane hands to MCP clients: the command-line executable they shall start,
// the shell command that registers it with Claude Code and the `mcpServers` configuration
// snippet. Both texts are safe for any path: the command is pasted into a shell, so the path is
// one single-quoted word whenever it holds anything but plain path characters; the snippet writes
// the path as a JSON string.

#include <filesystem>
#include <string>
#include <vector>

namespace qv::app::settings {

// Where the executable is looked for, in order, and what is named when none is executable.
struct MCPBinaryCandidates {
    std::vector<std::filesystem::path> candidates;
    std::filesystem::path fallback;
};

// "/usr/local/bin/quorvel", ".local/bin/quorvel" in the home folder and the running executable
// (links resolved); "/usr/bin/quorvel" when none is executable.
MCPBinaryCandidates systemMCPBinaryCandidates();

// The first candidate that is an executable file (links followed; existing is not enough), else
// the fallback unchecked. Looked up afresh on every call.
std::string resolvedMCPBinaryPath(const MCPBinaryCandidates& candidates = systemMCPBinaryCandidates());

// "claude mcp add quorvel -- <path> mcp", the path as one shell word.
std::string claudeMCPAddCommand(const std::string& binaryPath);

// The eight-line snippet, without a line break after the last line:
//   {
//     "mcpServers": {
//       "quorvel": {
//         "command": "<path>",
//         "args": ["mcp"]
//       }
//     }
//   }
std::string mcpServersConfigJSON(const std::string& binaryPath);

}  // namespace qv::app::settings
