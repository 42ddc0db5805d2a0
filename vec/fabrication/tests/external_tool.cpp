/*
 * Helpers for tests that check exports with external programs. ScratchFolder makes a unique folder
 * under the system's temporary directory, writes files into it and deletes it with all its
 * contents when the object is destroyed. run_tool runs a shell command through popen, collects all
 * of its standard output and reports its exit code, or -1 when the command did not exit normally.
 */
#include "external_tool.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>

namespace qv::fabrication::testing {

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv_fabrication_XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place, so pattern then holds the path of the folder it
    // created.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a scratch folder");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The error_code overload keeps the destructor from throwing when removal fails.
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchFolder::write(const std::string& name, std::string_view bytes) const {
    const auto file = path_ / name;
    std::ofstream(file, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
}

ToolOutput run_tool(const std::string& command_line) {
    ToolOutput result;
    FILE* pipe = popen(command_line.c_str(), "r");
    // If the pipe cannot be opened, the result is returned with status -1 and no output.
    if (pipe == nullptr) return result;
    std::array<char, 4096> buffer;
    std::size_t read = 0;
    while ((read = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0) result.out.append(buffer.data(), read);
    const int status = pclose(pipe);
    // A child ended by a signal is reported as -1, like a failed popen.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

}  // namespace qv::fabrication::testing
