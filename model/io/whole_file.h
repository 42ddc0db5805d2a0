#pragma once

#include <filesystem>
#include <string>

namespace qv::model {

// The file's bytes; throws std::system_error naming the file when it cannot be read.
std::string readWholeFile(const std::filesystem::path& path);

}  // namespace qv::model
