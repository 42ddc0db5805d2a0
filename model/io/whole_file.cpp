/*
 * Reads a file into a string through its stream buffer in binary mode, so line endings are left as
 * they are; open and read failures throw std::system_error carrying errno.
 */
#include "model/io/whole_file.h"

#include <cerrno>
#include <fstream>
#include <sstream>
#include <system_error>

namespace qv::model {

std::string readWholeFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::system_error(errno, std::generic_category(), "Cannot read " + path.string());
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad())
        throw std::system_error(errno, std::generic_category(), "Cannot read " + path.string());
    return text.str();
}

}  // namespace qv::model
