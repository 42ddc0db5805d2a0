#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "cli/entry_dispatch.h"
#include "cli/runner.h"

int main(int argc, char** argv) {
    const std::vector<std::string> processArguments(argv, argv + argc);
    if (!qv::startsCommandLine(processArguments))
        return qv::startStudio(argc, argv);

    const std::vector<std::string> arguments(processArguments.begin() + 1, processArguments.end());
    int32_t exitCode = 0;
    // The command runs off the main thread, which only waits for its code, so no command can come
    // to depend on the main thread being free.
    std::thread task([&] { exitCode = qv::QuorvelCLIRunner::run(arguments); });
    task.join();
    std::exit(exitCode);
}
