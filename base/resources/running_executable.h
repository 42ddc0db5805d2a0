#pragma once

#include <filesystem>
#include <optional>

namespace qv::resources {

// The real file of the running executable, every link resolved. Absent when it cannot be found.
std::optional<std::filesystem::path> runningExecutable();

}  // namespace qv::resources
