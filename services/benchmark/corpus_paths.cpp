/*
 * Name checks that run on plain strings, component by component, plus an existence test that never
 * throws.
 */
#include "services/benchmark/corpus_paths.h"

namespace qv::CorpusPaths {

bool isSafeFileNameComponent(std::string_view name) {
    if (name.empty() || name == "." || name == "..")
        return false;
    for (const char c : name) {
        const auto byte = static_cast<unsigned char>(c);
        // Backslashes are refused as well, so a Windows-style separator cannot join two
        // components.
        if (c == '/' || c == '\\' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

// An empty component fails the component check. That rejects "/abs", "a//b" and "a/", while
// "img/a.png" passes.
bool isContainedRelativePath(std::string_view path) {
    if (path.empty())
        return false;
    while (true) {
        const std::size_t slash = path.find('/');
        if (!isSafeFileNameComponent(path.substr(0, slash)))
            return false;
        if (slash == std::string_view::npos)
            return true;
        path.remove_prefix(slash + 1);
    }
}

bool existsQuietly(const std::filesystem::path& path) {
    std::error_code error;
    // With the error_code overload, a permission or I/O failure returns false instead of throwing.
    return std::filesystem::exists(path, error);
}

}  // namespace qv::CorpusPaths
