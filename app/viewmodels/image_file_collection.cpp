/*
 * Finds the traceable images among dropped files and folders. A single file is taken when its
 * extension is on the batch runner's list and it is a non-empty regular file. A folder is walked
 * to any depth, and hidden entries, with the contents of hidden folders, are left out. Filesystem
 * errors never throw: they drop the entry or end that folder's walk. The stop token is checked for
 * each location and each folder entry, and the result is stably sorted by file name.
 */
#include "app/viewmodels/image_file_collection.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <system_error>

#include "services/batch/batch_discovery.h"

namespace qv::app::ImageFileCollection {
namespace fs = std::filesystem;
namespace {

bool isHidden(const fs::path& entry) {
    // Hidden means the name starts with a dot.
    return entry.filename().native().starts_with('.');
}

// A regular file (a link to one counts) that holds at least one byte.
bool isNonEmptyRegularFile(const fs::path& file) {
    std::error_code error;
    if (!fs::is_regular_file(file, error))
        return false;
    const auto size = fs::file_size(file, error);
    // A size that cannot be read counts as empty.
    return !error && size > 0;
}

bool isAcceptedImage(const fs::path& file) {
    return hasAcceptedExtension(file) && isNonEmptyRegularFile(file);
}

void collectFolder(const fs::path& folder, std::vector<fs::path>& found, const std::stop_token& stop) {
    std::error_code error;
    fs::recursive_directory_iterator entries(folder, fs::directory_options::skip_permission_denied, error);
    // increment(error) ends the walk at the first iteration error instead of throwing; what was
    // found stays.
    for (const fs::recursive_directory_iterator end; !error && entries != end; entries.increment(error)) {
        if (stop.stop_requested())
            return;
        const fs::path& entry = entries->path();
        if (isHidden(entry)) {
            std::error_code ignored;
            // A hidden folder is not descended into; a hidden file is simply skipped.
            if (entries->is_directory(ignored))
                entries.disable_recursion_pending();
            continue;
        }
        if (isAcceptedImage(entry))
            found.push_back(entry);
    }
}

}  // namespace

bool hasAcceptedExtension(const fs::path& file) {
    std::string extension = file.extension().string();
    // An extension of at least two characters is needed: "a.png" passes this test, while "a" and
    // "a." fail.
    if (extension.size() < 2)
        return false;
    extension.erase(0, 1);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return std::find(BatchRunner::kSupportedImageExtensions.begin(),
                     BatchRunner::kSupportedImageExtensions.end(),
                     extension) != BatchRunner::kSupportedImageExtensions.end();
}

std::vector<fs::path> collectImageFiles(const std::vector<fs::path>& locations, std::stop_token stop) {
    std::vector<fs::path> found;
    for (const fs::path& location : locations) {
        if (stop.stop_requested())
            break;
        std::error_code error;
        if (fs::is_directory(location, error))
            collectFolder(location, found, stop);
        else if (isAcceptedImage(location))
            found.push_back(location);
    }
    // Only the file name is compared, in byte order, so "Z.png" sorts before "a.png" and equal
    // names from different folders keep the order found.
    std::stable_sort(found.begin(), found.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().native() < b.filename().native();
    });
    return found;
}

}  // namespace qv::app::ImageFileCollection
