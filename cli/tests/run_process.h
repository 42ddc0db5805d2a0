/*
 * Helpers that run a program as a child process from a chosen work folder and collect its result.
 * Standard input comes from /dev/null, and standard output and error go to two files in the work
 * folder, which are read back and deleted. runProcess waits for the child and turns its status
 * into one exit code. runQuorvel runs the executable that QUORVEL_EXECUTABLE names.
 */
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/scratch_folder.h"

// Passed to posix_spawn, so children inherit the test's current environment, including variables
// set with setenv.
extern char** environ;

struct ProcessResult {
    // Stays -1 when the process could not start.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// Starts a program with the given argument 0 and arguments in the work folder, its standard output
// and error going to the two files; the process id, or -1 when it could not start.
inline pid_t spawnProcess(const std::string& program, const std::string& argument0,
                          const std::vector<std::string>& arguments, const std::filesystem::path& workFolder,
                          const std::filesystem::path& outFile, const std::filesystem::path& errFile) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The child starts in the work folder, so relative paths in its arguments resolve there.
    posix_spawn_file_actions_addchdir_np(&actions, workFolder.c_str());

    std::vector<std::string> words{argument0};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // argv points into the strings in words, which must stay alive until posix_spawn returns.
    for (auto& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_t pid = 0;
    const bool started = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    return started ? pid : -1;
}

// Runs a program to its end with the given argument 0 and arguments, capturing both streams.
inline ProcessResult runProcess(const std::string& program, const std::string& argument0,
                                const std::vector<std::string>& arguments,
                                const std::filesystem::path& workFolder) {
    // The capture files sit in the work folder, so a test that lists that folder after this call
    // returns sees them only while the child runs.
    const auto outFile = workFolder / ".stdout";
    const auto errFile = workFolder / ".stderr";
    ProcessResult result;
    if (const pid_t pid = spawnProcess(program, argument0, arguments, workFolder, outFile, errFile); pid > 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        // A child ended by a signal reports 128 plus the signal number, as shells do; SIGKILL (9)
        // gives 137.
        result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    // The files are still read when the spawn failed, leaving out and err empty or holding
    // whatever the files contained.
    result.out = ScratchFolder::read(outFile);
    result.err = ScratchFolder::read(errFile);
    std::filesystem::remove(outFile);
    std::filesystem::remove(errFile);
    return result;
}

inline ProcessResult runQuorvel(const std::vector<std::string>& arguments,
                                const std::filesystem::path& workFolder,
                                const std::string& argument0 = QUORVEL_EXECUTABLE) {
    return runProcess(QUORVEL_EXECUTABLE, argument0, arguments, workFolder);
}
