#include "cli/entry_dispatch.h"

#include <cstdio>
#include <filesystem>

#include "cli/known_commands.h"

namespace qv {

bool startsCommandLine(const std::vector<std::string>& processArguments) {
    if (processArguments.empty())
        return false;
    const std::string name = std::filesystem::path(processArguments[0]).filename().string();
    if (name == "quorvel" || name == "quorvel-cli")
        return true;
    return processArguments.size() >= 2 && QuorvelCLIRunner::knownCommands().count(processArguments[1]) > 0;
}

int startStudio() {
    std::fputs("The Quorvel studio is not part of this build; run 'quorvel --help' for the command line.\n",
               stderr);
    return 1;
}

}  // namespace qv
