/*
 * Finds the command module in the running executable's folder and opens it with dlopen. It then
 * looks up the one exported entry function and keeps a reference to the CommandBodies that the
 * function returns. The lookup happens once per process, on the first call to commandBodies().
 */
#include "cli/command_module.h"

#include <dlfcn.h>

#include <filesystem>
#include <stdexcept>
#include <string>

#include "cli/running_executable.h"

namespace qv::cli {
namespace {

[[noreturn]] void failToLoad(const std::string& module, const char* reason) {
    throw std::runtime_error("The command module " + module + " could not be loaded: " +
                             (reason != nullptr ? reason : "the loader gave no reason."));
}

std::filesystem::path besideTheExecutable(const char* moduleName) {
    const auto executable = CLIActions::runningExecutable();
    if (!executable)
        failToLoad(moduleName, "the running executable's folder could not be found.");
    return executable->parent_path() / moduleName;
}

const CommandBodies& loadBodies(const std::string& module) {
    // RTLD_NOW binds every symbol at load, so a missing dependency fails here rather than in the
    // middle of a command. The handle is never closed, which keeps the returned bodies valid.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        failToLoad(module, dlerror());
    const auto entry = reinterpret_cast<CommandBodiesEntry>(dlsym(handle, kCommandBodiesEntry));
    if (entry == nullptr)
        failToLoad(module, dlerror());
    return *entry();
}

}  // namespace

const CommandBodies& commandBodies() {
    // A function-local static is initialised once, even across threads. If loadBodies throws, the
    // static stays uninitialised and the next call tries the load again.
    static const CommandBodies& bodies = loadBodies(besideTheExecutable(QV_COMMAND_MODULE_NAME).string());
    return bodies;
}

}  // namespace qv::cli
