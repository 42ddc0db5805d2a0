/*
 * Supports the exporter tests with a temporary folder that is removed on destruction, helpers that
 * find and run command-line tools and capture their output, and a reader of uncompressed ZIP
 * archives.
 */
#include "engine/export/tests/export_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>

namespace qv::export_test {

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qv-export-XXXXXX").string();
    // mkdtemp replaces the trailing XXXXXX in place, so the pattern string becomes the folder's
    // path.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch folder");
    path_ = pattern;
}

ScratchFolder::~ScratchFolder() {
    // Errors are swallowed so that the destructor never throws.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path ScratchFolder::write(const std::string& name, const Bytes& bytes) const {
    const std::filesystem::path file = path(name);
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return file;
}

bool toolAvailable(const std::string& tool) {
    // The shell's command -v exits with 0 only when it finds the tool.
    return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

ToolRun runTool(const std::string& commandLine) {
    ToolRun run;
    // Standard error is merged into the captured output.
    FILE* pipe = popen((commandLine + " 2>&1").c_str(), "r");
    if (!pipe) return run;
    char buffer[4096];
    while (std::size_t length = std::fread(buffer, 1, sizeof buffer, pipe)) run.output.append(buffer, length);
    const int status = pclose(pipe);
    // A failed popen or an abnormal end, such as a signal, leaves exitCode at -1.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

std::map<std::string, std::string> storedEntries(const Bytes& archive) {
    std::map<std::string, std::string> entries;
    // Reads width bytes little-endian starting at at, the byte order ZIP headers use.
    auto read = [&](std::size_t at, int width) {
        std::uint32_t value = 0;
        for (int i = width - 1; i >= 0; --i) value = value << 8 | archive[at + i];
        return value;
    };
    std::size_t at = 0;
    // Walks consecutive local file headers, each with signature 0x04034B50 and 30 fixed bytes, and
    // stops at the first other record, such as the central directory.
    while (at + 30 <= archive.size() && read(at, 4) == 0x04034B50) {
        // Offset 18 holds the compressed size, which for stored entries is the content length;
        // offset 26 holds the name length.
        const std::size_t size = read(at + 18, 4);
        const std::size_t nameLength = read(at + 26, 2);
        const std::size_t nameStart = at + 30;
        // A header whose name or data runs past the end makes the whole result empty.
        if (nameStart + nameLength + size > archive.size()) return {};
        const char* base = reinterpret_cast<const char*>(archive.data());
        entries[std::string(base + nameStart, nameLength)] = std::string(base + nameStart + nameLength, size);
        at = nameStart + nameLength + size;
    }
    return entries;
}

std::string textOf(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace qv::export_test
