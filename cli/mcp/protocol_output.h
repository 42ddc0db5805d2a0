#pragma once
// The MCP server's standard output carries protocol messages and nothing else. At start-up the
// server keeps a private copy of descriptor 1 for its messages and points descriptor 1 at standard
// error, so that whatever a library prints lands in the diagnostics instead of corrupting the
// stream.

#include <mutex>

#include <nlohmann/json_fwd.hpp>

namespace qv {

// Returns the private descriptor of the original standard output (close-on-exec). Throws
// std::system_error when the descriptors cannot be duplicated.
int takeOverStandardOutput();

// Writes one JSON message per line to a descriptor, each whole line under one lock, so that
// answers of concurrent calls never interleave. Text that is not valid UTF-8 is replaced, never
// dropped; a failed write (the client has gone) is ignored.
class ProtocolLineWriter {
  public:
    explicit ProtocolLineWriter(int fd) : fd_(fd) {}

    void write(const nlohmann::json& message);

  private:
    int fd_;
    std::mutex lock_;
};

}  // namespace qv
