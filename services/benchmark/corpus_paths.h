#pragma once
// The rules that keep names read from corpus files inside the folders they belong to: manifests
// and checkpoints may be edited by hand or come from elsewhere, and their ids and paths become
// file names.

#include <filesystem>
#include <string_view>

namespace qv::CorpusPaths {

// One file-name component: not empty, not "." or "..", without a slash, backslash or control
// character.
bool isSafeFileNameComponent(std::string_view name);

// A relative path with forward slashes whose every component is a safe file-name component, so
// joined to a folder it names something inside that folder.
bool isContainedRelativePath(std::string_view path);

// Whether something exists at the path; a path that cannot be examined counts as absent.
bool existsQuietly(const std::filesystem::path& path);

}  // namespace qv::CorpusPaths
