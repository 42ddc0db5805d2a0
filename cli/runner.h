#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace qv::QuorvelCLIRunner {

// Runs one command line (the words after the executable path) and returns its exit code: 0 for a
// finished command and for help or version output (on standard output), 64 when the argument
// parser rejects the line, 1 for any failure a command raises. Errors go to standard error as one
// "Error: " line (followed by the usage for a rejected line). Never throws.
int32_t run(const std::vector<std::string>& arguments) noexcept;

}  // namespace qv::QuorvelCLIRunner
