/*
 * Resolves /proc/self/exe, Linux's link to the running program's file, to its canonical path; any
 * error gives absent.
 */
#include "base/resources/running_executable.h"

#include <system_error>

namespace qv::resources {

std::optional<std::filesystem::path> runningExecutable() {
    std::error_code error;
    std::filesystem::path self = std::filesystem::canonical("/proc/self/exe", error);
    if (error)
        return std::nullopt;
    return self;
}

}  // namespace qv::resources
