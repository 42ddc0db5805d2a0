// How long the whole `quorvel --version` process takes, from spawn to exit: the command line must
// start in milliseconds, so it may load nothing that the command does not need.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <benchmark/benchmark.h>

extern char** environ;

namespace {

void BM_QuorvelVersionProcess(benchmark::State& state) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char program[] = QUORVEL_EXECUTABLE;
    char flag[] = "--version";
    char* argv[] = {program, flag, nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, program, &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("could not start quorvel");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("quorvel --version failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_QuorvelVersionProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
