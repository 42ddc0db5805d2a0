#pragma once

#include <string>
#include <vector>

namespace qv {

// True when the process should act as the command line: started as "quorvel" or "quorvel-cli", or
// with a first argument that names a command (exact match). Otherwise the studio starts.
bool startsCommandLine(const std::vector<std::string>& processArguments);

// The studio face. This build has none: it says so on standard error and returns exit code 1.
int startStudio();

}  // namespace qv
