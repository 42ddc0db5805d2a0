#pragma once

#include <filesystem>
#include <string_view>

namespace qv::Files {

// Creates the output's folder (with missing parents), writes the bytes to a fresh temporary file
// beside the target and renames it over the target, so a failed write leaves any earlier file
// whole and no partial output behind. A path that names a folder ("out/", or an existing folder)
// is refused before anything is created. Throws std::system_error naming the path.
void writeFileAtomically(const std::filesystem::path& path, std::string_view bytes);

}  // namespace qv::Files
