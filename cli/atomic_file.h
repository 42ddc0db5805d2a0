#pragma once

#include <filesystem>
#include <string_view>

namespace qv::CLIActions {

// Creates the output's folder (with missing parents), writes the bytes to a fresh temporary file
// beside the target and renames it over the target, so a failed write leaves any earlier file
// whole and no partial output behind. Throws std::system_error naming the path.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace qv::CLIActions
