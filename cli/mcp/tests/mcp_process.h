/*
 * Builds the child's argument list and environment, then spawns it with pipes on descriptors 0 and
 * 1 and a truncated file on 2. It then writes, reads and waits, in that order. The result carries
 * the exit code, or 128 plus the signal number if the child was killed, and keeps -1 if spawning
 * failed.
 */
#pragma once
// Runs `quorvel mcp` as an agent would: input written through a pipe (on a thread of its own, so a
// large input and the answers flow at the same time), standard output read to its end, standard
// error kept in a file.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/scratch_folder.h"

extern char** environ;

struct MCPProcessResult {
    int exitCode = -1;
    std::string out;
    std::string err;
};

inline MCPProcessResult runMCPServer(const std::vector<std::string>& arguments, const std::string& input,
                                     const std::map<std::string, std::string>& environment,
                                     const std::filesystem::path& workFolder) {
    int in[2], out[2];
    if (::pipe(in) != 0 || ::pipe(out) != 0)
        return {};
    const auto errFile = workFolder / ".stderr";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // After the dup2 actions, the child needs the pipe ends only as descriptors 0 and 1. A stray
    // copy of in[1] left open in the child would keep its own input open, so it would never see
    // the end of input.
    for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
    posix_spawn_file_actions_addchdir_np(&actions, workFolder.c_str());

    std::vector<std::string> words{QUORVEL_EXECUTABLE};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    std::vector<std::string> variables;
    // Inherited variables whose names are overridden are dropped before the overrides are
    // appended, so each overridden name appears exactly once. For example, an inherited HOME and a
    // given HOME leave only the given one.
    for (char** entry = environ; *entry; ++entry) {
        const std::string variable = *entry;
        if (!environment.contains(variable.substr(0, variable.find('='))))
            variables.push_back(variable);
    }
    for (const auto& [name, value] : environment) variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& variable : variables) envp.push_back(variable.data());
    envp.push_back(nullptr);

    MCPProcessResult result;
    pid_t pid = 0;
    const bool started = posix_spawn(&pid, QUORVEL_EXECUTABLE, &actions, nullptr, argv.data(), envp.data()) == 0;
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    std::thread writer([&] {
        std::string_view rest(input);
        while (started && !rest.empty()) {
            const ssize_t n = ::write(in[1], rest.data(), rest.size());
            if (n <= 0)
                break;
            rest.remove_prefix(std::size_t(n));
        }
        ::close(in[1]);
    });
    char buffer[1 << 16];
    for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) result.out.append(buffer, std::size_t(n));
    ::close(out[0]);
    writer.join();
    if (started) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    result.err = ScratchFolder::read(errFile);
    std::filesystem::remove(errFile);
    return result;
}
