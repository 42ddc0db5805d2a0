#pragma once

#include <filesystem>

namespace qv::CLIActions {

// Refuses, before any work, an output that is the input file itself under whatever name (the
// same device and inode), since writing it would replace the source with the result.
// Throws CLIFailure.
void refuseOutputOverInput(const std::filesystem::path& input, const std::filesystem::path& output);

}  // namespace qv::CLIActions
