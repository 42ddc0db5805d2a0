#pragma once

#include <filesystem>
#include <string>

namespace qv::Files {

// The whole file as text. Throws std::system_error naming the path when it cannot be read.
std::string readTextFile(const std::filesystem::path& path);

}  // namespace qv::Files
