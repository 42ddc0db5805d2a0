#pragma once
// The one form of the file helpers' failures: the system's error with what was being done and to
// which path. Private to base/files.

#include <filesystem>
#include <string>
#include <system_error>

namespace qv::files_detail {

[[noreturn]] inline void fail(int error, const std::string& what, const std::filesystem::path& path) {
    throw std::system_error(error, std::generic_category(), what + " " + path.string());
}

}  // namespace qv::files_detail
