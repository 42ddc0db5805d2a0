#pragma once

#include <stdexcept>
#include <string>

namespace qv {

// The command line's own failure; its description is the carried message, and the runner reports
// both kinds alike ("Error: " + message on standard error, exit code 1).
class CLIFailure : public std::runtime_error {
  public:
    enum class Kind { usage, benchmarkFailed };

    CLIFailure(Kind kind, const std::string& message) : std::runtime_error(message), kind(kind) {}

    static CLIFailure usage(const std::string& message) { return {Kind::usage, message}; }
    static CLIFailure benchmarkFailed(const std::string& message) { return {Kind::benchmarkFailed, message}; }

    Kind kind;
};

}  // namespace qv
