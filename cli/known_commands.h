#pragma once

#include <string>
#include <unordered_set>

namespace qv::QuorvelCLIRunner {

// The first words that make the studio's executable act as the command line: every subcommand
// plus the help and version words. Exact, case-sensitive membership.
const std::unordered_set<std::string>& knownCommands();

}  // namespace qv::QuorvelCLIRunner
