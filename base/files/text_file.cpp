/*
 * Reads a whole file as raw bytes into a string and throws std::system_error with "Could not read"
 * and the path when that fails.
 */
#include "base/files/text_file.h"

#include <cerrno>
#include <fstream>
#include <iterator>
#include <system_error>

namespace qv::Files {

std::string readTextFile(const std::filesystem::path& path) {
    std::error_code error;
    // A directory is refused first with EISDIR; the error_code overload keeps a missing path from
    // throwing here, so that case fails at the open below.
    if (std::filesystem::is_directory(path, error)) {
        throw std::system_error(EISDIR, std::generic_category(), "Could not read " + path.string());
    }
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::system_error(errno, std::generic_category(), "Could not read " + path.string());
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        throw std::system_error(EIO, std::generic_category(), "Could not read " + path.string());
    return text;
}

}  // namespace qv::Files
