#pragma once
// What a drop on the main window hands to the view model: every local file or folder it carries
// (one enqueue for the lot; the view model sorts them and rejects what is no image), else the
// image data it carries. Remote locations are never fetched: a drop of web links alone brings
// nothing.

#include <cstdint>
#include <filesystem>
#include <vector>

class QMimeData;

namespace qv::app {

struct DropContents {
    std::vector<std::filesystem::path> files;
    // Encoded image bytes, taken only when the drop carries no local file.
    std::vector<std::uint8_t> imageData;

    bool isEmpty() const { return files.empty() && imageData.empty(); }
};

DropContents dropContents(const QMimeData& data);

}  // namespace qv::app
