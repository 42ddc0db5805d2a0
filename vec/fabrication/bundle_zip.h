#pragma once
// The bundle archive: a ZIP whose entries are deflated and carry fixed attributes (mode 0644,
// dated 1980-01-01 00:00), so that equal files always give byte-identical archives.

#include <cstdint>
#include <string>
#include <vector>

namespace qv::fabrication {

struct PresetFile {
    std::string name;  // path inside the archive, "/" between folders
    std::string bytes;
};

// The archive of the files in their order. Throws FabricationError with
// "ZIP start_file '<name>' failed: ..." (a name met twice ends in "Duplicate filename: <name>"),
// "ZIP write_all '<name>' failed: ..." or "ZIP finish failed: ...".
std::vector<uint8_t> presets_build_zip(const std::vector<PresetFile>& files);

}  // namespace qv::fabrication
