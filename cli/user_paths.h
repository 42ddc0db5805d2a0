#pragma once

#include <filesystem>
#include <string>

namespace qv::CLIActions {

// The path with a leading "~" (alone or before "/") replaced by the user's home folder ($HOME).
std::filesystem::path expandingTilde(const std::string& path);

}  // namespace qv::CLIActions
