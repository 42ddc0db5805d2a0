#pragma once

#include <filesystem>
#include <string>

namespace qv::HomeFolder {

// $HOME, else the password database's entry for the effective user; empty when neither is known.
std::filesystem::path path();

// The path with a leading "~" (alone or before "/") replaced by the user's home folder.
std::filesystem::path expandingTilde(const std::string& path);

}  // namespace qv::HomeFolder
