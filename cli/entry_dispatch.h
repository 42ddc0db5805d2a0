#pragma once

#include <string>
#include <vector>

namespace qv {

// True when the process should act as the command line: started as "quorvel" or "quorvel-cli", or
// with a first argument that names a command (exact match). Otherwise the studio starts.
bool startsCommandLine(const std::vector<std::string>& processArguments);

// The studio face: runs the studio module from beside the executable and returns its exit code.
// Without the module it says the studio is not part of this build and returns 1.
int startStudio(int argc, char** argv);

}  // namespace qv
