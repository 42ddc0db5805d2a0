// The MCP client texts: which executable they name, and that the command splits into exactly the
// intended shell words and the snippet is JSON whatever the path holds.

#include "app/views/settings/mcp_client_config.h"

#include <filesystem>
#include <string>
#include <vector>

#include <QProcess>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/support/scratch_folder.h"

namespace qv::app::settings {
namespace {
namespace fs = std::filesystem;

// Writes a tiny shell script into the scratch folder and gives it exactly the given permissions,
// so a candidate can be made runnable or not.
fs::path executable(const ScratchFolder& scratch, const std::string& name, fs::perms permissions) {
    const fs::path file = scratch.write(name, "#!/bin/sh\n");
    fs::permissions(file, permissions);
    return file;
}

struct ProgramRun {
    int exitCode = -1;
    std::string output;
    std::string errors;
};

// Runs the program in the folder and writes the input to its standard input. Closing that channel
// lets readers such as json.tool see end of input. The wait lasts up to 20 seconds.
ProgramRun run(const QString& program, const QStringList& arguments, const fs::path& folder,
               const std::string& input = {}) {
    QProcess process;
    process.setWorkingDirectory(QString::fromStdString(folder.string()));
    process.start(program, arguments);
    process.write(input.data(), qint64(input.size()));
    process.closeWriteChannel();
    process.waitForFinished(20000);
    return {process.exitCode(), process.readAllStandardOutput().toStdString(),
            process.readAllStandardError().toStdString()};
}

TEST(MCPBinaryPath, TheFirstExecutableCandidateWinsAndOthersAreSkipped) {
    ScratchFolder scratch;
    // owner_all gives the owner read, write and execute. plainFile lacks execute, the link points
    // at second, and the folder has execute bits but is a directory.
    const fs::perms runnable = fs::perms::owner_all;
    const fs::path plainFile = executable(scratch, "plain", fs::perms::owner_read | fs::perms::owner_write);
    const fs::path first = executable(scratch, "first", runnable);
    const fs::path second = executable(scratch, "second", runnable);
    const fs::path link = scratch / "link";
    fs::create_symlink(second, link);
    const fs::path folder = scratch / "folder";
    fs::create_directories(folder);
    fs::permissions(folder, fs::perms::owner_all);
    const fs::path fallback = "/usr/bin/quorvel";

    struct Case {
        const char* name;
        std::vector<fs::path> candidates;
        fs::path expected;
    } cases[] = {
        {"the first of two executables", {first, second}, first},
        {"a file that is not executable is skipped", {plainFile, second}, second},
        {"a link to an executable counts", {scratch / "missing", link}, link},
        {"a folder is no executable", {folder, second}, second},
        {"none executable: the fallback", {plainFile, scratch / "missing", folder}, fallback},
    };
    // Candidates are tried in order. A missing path, a non-executable file and a directory are
    // skipped, and a symlink to an executable is returned as the link path itself. With no hit,
    // the fallback comes back.
    for (const Case& c : cases)
        EXPECT_EQ(resolvedMCPBinaryPath({c.candidates, fallback}), c.expected.string()) << c.name;
}

TEST(MCPBinaryPath, TheSystemCandidatesEndWithTheRunningProgram) {
    const MCPBinaryCandidates system = systemMCPBinaryCandidates();
    // The system list begins with /usr/local/bin/quorvel and ends with the running program's path
    // resolved from /proc/self/exe, with /usr/bin/quorvel as the fallback.
    ASSERT_GE(system.candidates.size(), 2u);
    EXPECT_EQ(system.candidates.front(), "/usr/local/bin/quorvel");
    EXPECT_EQ(system.candidates.back(), fs::canonical("/proc/self/exe"));
    EXPECT_EQ(system.fallback, "/usr/bin/quorvel");
}

TEST(ClaudeCommand, APlainPathStaysOneBareWord) {
    // Both paths here use only letters, digits, slashes, dots, dashes and underscores, and both
    // come out unquoted.
    EXPECT_EQ(claudeMCPAddCommand("/usr/local/bin/quorvel"), "claude mcp add quorvel -- /usr/local/bin/quorvel mcp");
    EXPECT_EQ(claudeMCPAddCommand("/opt/quorvel-1.2_b/quorvel"), "claude mcp add quorvel -- /opt/quorvel-1.2_b/quorvel mcp");
}

// Each golden command through a real shell: it must give exactly the seven words, the path as
// one, and run nothing that the path spells.
TEST(ClaudeCommand, EveryPathIsOneShellWordThatRunsNothing) {
    struct Case {
        const char* path;
        const char* command;
    } cases[] = {
        {"/opt/My Apps/quorvel", "claude mcp add quorvel -- '/opt/My Apps/quorvel' mcp"},
        {"/srv/it's here/quorvel", "claude mcp add quorvel -- '/srv/it'\\''s here/quorvel' mcp"},
        {"/tmp/$(touch pwned)/quorvel", "claude mcp add quorvel -- '/tmp/$(touch pwned)/quorvel' mcp"},
        {"/tmp/`touch pwned`;touch pwned/quorvel", "claude mcp add quorvel -- '/tmp/`touch pwned`;touch pwned/quorvel' mcp"},
        {"/tmp/\"quoted\"\\/quorvel", "claude mcp add quorvel -- '/tmp/\"quoted\"\\/quorvel' mcp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string command = claudeMCPAddCommand(c.path);
        EXPECT_EQ(command, c.command);
        ScratchFolder scratch;
        // printf prints each argument in brackets on its own line, so the output shows exactly how
        // bash split the command. Any substitution the path spells would create pwned in the
        // scratch working directory.
        const ProgramRun shell = run(QStringLiteral("bash"),
                                     {QStringLiteral("-c"), QStringLiteral("printf \"[%s]\\n\" ") + QString::fromStdString(command)},
                                     scratch.path());
        EXPECT_EQ(shell.exitCode, 0) << shell.errors;
        EXPECT_EQ(shell.output, "[claude]\n[mcp]\n[add]\n[quorvel]\n[--]\n[" + std::string(c.path) + "]\n[mcp]\n");
        EXPECT_FALSE(fs::exists(scratch / "pwned")) << "the path ran a command";
    }
}

TEST(MCPServersSnippet, APlainPathGivesTheEightLines) {
    EXPECT_EQ(mcpServersConfigJSON("/usr/local/bin/quorvel"),
              "{\n"
              "  \"mcpServers\": {\n"
              "    \"quorvel\": {\n"
              "      \"command\": \"/usr/local/bin/quorvel\",\n"
              "      \"args\": [\"mcp\"]\n"
              "    }\n"
              "  }\n"
              "}");
}

TEST(MCPServersSnippet, EveryPathGivesValidJSONThatNamesItExactly) {
    const std::string paths[] = {
        "/srv/it's \"here\"\\\tand\there/quorvel",
        "/opt/back\\\"slash/quorvel",
        std::string("/tmp/ctrl\x01\x1f\n/quorvel"),
        "/opt/\u00fcml\u00e4ut/quorvel",
    };
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const std::string snippet = mcpServersConfigJSON(path);
        // Seven newlines and no trailing one keep the eight-line layout even when the path holds
        // tabs, newlines or quotes, so those must be escaped inside the string.
        EXPECT_EQ(std::count(snippet.begin(), snippet.end(), '\n'), 7);
        EXPECT_NE(snippet.back(), '\n');
        ScratchFolder scratch;
        // Python's json.tool must accept the snippet, and nlohmann parsing must give back the
        // exact path and args.
        const ProgramRun tool = run(QStringLiteral("python3"), {QStringLiteral("-m"), QStringLiteral("json.tool")},
                                    scratch.path(), snippet);
        EXPECT_EQ(tool.exitCode, 0) << tool.errors;
        const nlohmann::json parsed = nlohmann::json::parse(snippet);
        EXPECT_EQ(parsed["mcpServers"]["quorvel"]["command"], path);
        EXPECT_EQ(parsed["mcpServers"]["quorvel"]["args"], nlohmann::json::array({"mcp"}));
    }
}

TEST(MCPServersSnippet, ControlCharactersAreEscapedNotWrittenRaw) {
    const std::string snippet = mcpServersConfigJSON(std::string("/tmp/a\x01" "b/quorvel"));
    EXPECT_NE(snippet.find("\"/tmp/a\\u0001b/quorvel\""), std::string::npos) << snippet;
}

}  // namespace
}  // namespace qv::app::settings
