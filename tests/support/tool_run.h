#pragma once
// Running the external readers a test checks its files with (poppler's PDF tools, xclip,
// desktop-file-validate, sh) on command lines built from the test's own words and scratch paths.

#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <string>

namespace qv::testing {

inline bool toolAvailable(const std::string& tool) {
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

struct ToolRun {
    int exitCode = -1;
    std::string output;  // standard output, and standard error unless the command line sends it elsewhere
};

inline ToolRun runTool(const std::string& commandLine, bool withErrors = true) {
    ToolRun run;
    FILE* pipe = ::popen((commandLine + (withErrors ? " 2>&1" : "")).c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    while (const std::size_t length = std::fread(buffer, 1, sizeof buffer, pipe))
        run.output.append(buffer, length);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

}  // namespace qv::testing
