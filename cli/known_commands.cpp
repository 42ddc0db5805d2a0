/*
 * Builds the fixed set of command-line first words once, as a function-local static, and returns
 * it by reference for membership lookups.
 */
#include "cli/known_commands.h"

namespace qv::QuorvelCLIRunner {

const std::unordered_set<std::string>& knownCommands() {
    static const std::unordered_set<std::string> words{
        "doctor",  "presets",   "install-cli",  "uninstall-cli", "convert",   "batch",
        "trace",   "facetor",   "inspect",      "outline-text",  "retype",    "preflight",
        "score",   "benchmark", "serve-native", "mcp",           "--version", "-V",
        "version", "--help",    "-h",           "help"};
    return words;
}

}  // namespace qv::QuorvelCLIRunner
