#pragma once
// Which of the files and folders handed to the studio are images it can trace, in the order their
// sessions are made. Runs off the GUI thread: a folder may hold thousands of files.

#include <filesystem>
#include <stop_token>
#include <vector>

namespace qv::app::ImageFileCollection {

// A png, jpg, jpeg, webp, tif, tiff or bmp name, the extension compared in lower case.
bool hasAcceptedExtension(const std::filesystem::path& file);

// Regular files with an accepted extension and some content: each location that is one, and in
// each folder every such file at any depth, leaving out hidden names and what lies in hidden
// folders. A folder named like an image, a path that does not exist and an empty file are left
// out; a folder that cannot be read gives what could be read. Sorted by file name (byte order),
// equal names in the order found. Stops early, with what it has, when `stop` is triggered.
std::vector<std::filesystem::path> collectImageFiles(const std::vector<std::filesystem::path>& locations,
                                                     std::stop_token stop = {});

}  // namespace qv::app::ImageFileCollection
