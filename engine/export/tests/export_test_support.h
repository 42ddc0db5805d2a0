#pragma once
// What the exporter tests share: a scratch folder, the real readers run on what the
// exporters wrote, and a reader of our stored archives.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace qv::export_test {

using Bytes = std::vector<std::uint8_t>;

class ScratchFolder {
  public:
    ScratchFolder();
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::filesystem::path path(const std::string& name) const { return path_ / name; }
    std::filesystem::path write(const std::string& name, const Bytes& bytes) const;

  private:
    std::filesystem::path path_;
};

bool toolAvailable(const std::string& tool);

struct ToolRun {
    int exitCode = -1;
    std::string output;  // standard output and standard error together
};
// Runs a command line built from the test's own fixed words and scratch paths.
ToolRun runTool(const std::string& commandLine);

// Name to content of every entry of a stored archive, read from its local headers;
// empty for anything else.
std::map<std::string, std::string> storedEntries(const Bytes& archive);

std::string textOf(const Bytes& bytes);

}  // namespace qv::export_test
