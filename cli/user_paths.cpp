/*
 * Replaces a leading "~" with $HOME. "~name" forms, empty paths and an unset HOME return the path
 * unchanged.
 */
#include "cli/user_paths.h"

#include <cstdlib>

namespace qv::CLIActions {

std::filesystem::path expandingTilde(const std::string& path) {
    const char* home = std::getenv("HOME");
    if (!home || path.empty() || path[0] != '~' || (path.size() > 1 && path[1] != '/'))
        return path;
    return std::string(home) + path.substr(1);
}

}  // namespace qv::CLIActions
