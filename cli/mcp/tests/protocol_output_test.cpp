#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <iostream>
#include <string>

#include <nlohmann/json.hpp>

#include "cli/mcp/protocol_output.h"

namespace qv {
namespace {

std::string drain(int fd) {
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) text.append(buffer, std::size_t(n));
    ::close(fd);
    return text;
}

// In a child whose standard output and error are pipes: whatever prints to descriptor 1 after the
// takeover lands on standard error, and only the private descriptor reaches the old output.
TEST(ProtocolOutputTest, AfterTheTakeoverOnlyProtocolLinesReachStandardOutput) {
    int out[2], err[2];
    ASSERT_EQ(::pipe(out), 0);
    ASSERT_EQ(::pipe(err), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::dup2(out[1], 1);
        ::dup2(err[1], 2);
        for (int fd : {out[0], out[1], err[0], err[1]}) ::close(fd);
        const int protocol = takeOverStandardOutput();
        std::printf("library noise\n");
        std::fflush(stdout);
        std::cout << "more noise" << std::endl;
        ProtocolLineWriter(protocol).write(nlohmann::json{{"id", 1}});
        ::_exit(::fcntl(protocol, F_GETFD) & FD_CLOEXEC ? 0 : 3);
    }
    ::close(out[1]);
    ::close(err[1]);
    EXPECT_EQ(drain(out[0]), "{\"id\":1}\n");
    EXPECT_EQ(drain(err[0]), "library noise\nmore noise\n");
    int status = 0;
    ::waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the private descriptor must close on exec";
}

}  // namespace
}  // namespace qv
