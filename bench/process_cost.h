#pragma once
// What one whole child process costs, from spawn to exit: the wall time seen from outside and the
// processor time the kernel accounts to it (user and system), for benchmarks that run programs
// as users do, start-up included.

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

extern char** environ;

namespace qv::bench {

struct ProcessCost {
    double wallSeconds = 0;
    double cpuSeconds = 0;
    bool succeeded = false;  // started, and exited with 0
};

// Runs arguments[0] (a path) with the rest as its arguments, its standard output and error
// thrown away, and waits for it.
inline ProcessCost runProcess(std::vector<std::string> arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (auto& word : arguments) argv.push_back(word.data());
    argv.push_back(nullptr);
    ProcessCost cost;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        cost.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cost.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                          double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        cost.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    return cost;
}

// The quorvel executable a benchmark runs: the one built with it, or another build's named by
// QV_BENCH_QUORVEL, to hold two builds against each other with the same benchmark.
inline std::string quorvelUnderTest(const char* built) {
    const char* other = std::getenv("QV_BENCH_QUORVEL");
    return other != nullptr && *other != 0 ? other : built;
}

}  // namespace qv::bench
