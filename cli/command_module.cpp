#include "cli/command_module.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

#include "cli/running_executable.h"

namespace qv::cli {
namespace {

[[noreturn]] void failToLoad(const std::string& module, const char* reason) {
    throw std::runtime_error("The command module " + module + " could not be loaded: " +
                             (reason != nullptr ? reason : "the loader gave no reason."));
}

const CommandBodies& loadCommandBodies() {
    const auto executable = CLIActions::runningExecutable();
    if (!executable)
        failToLoad(QV_COMMAND_MODULE_NAME, "the running executable's folder could not be found.");
    const std::string module = (executable->parent_path() / QV_COMMAND_MODULE_NAME).string();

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
    static const CommandBodies& bodies = loadCommandBodies();
    return bodies;
}

}  // namespace qv::cli
