/*
 * Moves the process's standard output aside for the protocol and writes each JSON message as one
 * line to that private descriptor.
 */
#include "cli/mcp/protocol_output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

#include <nlohmann/json.hpp>

namespace qv {

int takeOverStandardOutput() {
    // The copy gets a descriptor of 3 or above, so it is never one of the standard three. It is
    // made before descriptor 1 is overwritten, because the original output would be lost
    // otherwise.
    const int privateCopy = ::fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (privateCopy < 0)
        throw std::system_error(errno, std::generic_category(), "Could not keep standard output");
    if (::dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
        const int error = errno;
        ::close(privateCopy);
        throw std::system_error(error, std::generic_category(), "Could not redirect standard output");
    }
    return privateCopy;
}

void ProtocolLineWriter::write(const nlohmann::json& message) {
    std::string line = message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    line += '\n';
    // The line is built before the lock is taken, so only the writes are serialized; short writes
    // repeat until the whole line is out.
    std::lock_guard guard(lock_);
    std::string_view rest(line);
    while (!rest.empty()) {
        const ssize_t written = ::write(fd_, rest.data(), rest.size());
        if (written < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        rest.remove_prefix(static_cast<std::size_t>(written));
    }
}

}  // namespace qv
