/*
 * Decides which face the process shows and starts the studio face. The command line is chosen by
 * executable name or by a known first argument. The studio is a shared module loaded from the
 * executable's own directory and entered through one exported symbol.
 */
#include "cli/entry_dispatch.h"

#include <dlfcn.h>

#include <cstdio>
#include <filesystem>

#include "cli/known_commands.h"
#include "cli/running_executable.h"
#include "cli/studio_module.h"

namespace qv {

bool startsCommandLine(const std::vector<std::string>& processArguments) {
    if (processArguments.empty())
        return false;
    const std::string name = std::filesystem::path(processArguments[0]).filename().string();
    if (name == "quorvel" || name == "quorvel-cli")
        return true;
    // Example: "app convert a.png" starts the command line because "convert" is a known word, but
    // "app Convert a.png" would start the studio.
    return processArguments.size() >= 2 && QuorvelCLIRunner::knownCommands().count(processArguments[1]) > 0;
}

int startStudio(int argc, char** argv) {
    const auto executable = CLIActions::runningExecutable();
    const auto module = executable ? executable->parent_path() / cli::kStudioModuleName : std::filesystem::path();
    std::error_code ignored;
    if (module.empty() || !std::filesystem::is_regular_file(module, ignored)) {
        std::fputs("The Quorvel studio is not part of this build; run 'quorvel --help' for the command line.\n",
                   stderr);
        return 1;
    }
    // RTLD_NOW resolves every symbol at load time. A module with unresolved symbols therefore
    // fails here, and dlerror reports the reason.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    const auto entry =
        handle != nullptr ? reinterpret_cast<cli::StudioEntry>(dlsym(handle, cli::kStudioEntryName)) : nullptr;
    if (entry == nullptr) {
        const char* reason = dlerror();
        std::fprintf(stderr, "The Quorvel studio %s could not be loaded: %s\n", module.c_str(),
                     reason != nullptr ? reason : "the loader gave no reason.");
        return 1;
    }
    return entry(argc, argv);
}

}  // namespace qv
