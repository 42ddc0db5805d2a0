#pragma once
// Running the external readers the exporters are checked against, on files in a scratch folder.

#include <filesystem>
#include <string>
#include <string_view>

namespace qv::fabrication::testing {

// A fresh folder under the system's temporary directory, removed with the object.
class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    // Writes `bytes` to `name` inside the folder and returns its path.
    std::filesystem::path write(const std::string& name, std::string_view bytes) const;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

struct ToolOutput {
    int status = -1;
    std::string out;  // standard output
};

// Runs a shell command line; standard error is left to the test log.
ToolOutput run_tool(const std::string& command_line);

}  // namespace qv::fabrication::testing
