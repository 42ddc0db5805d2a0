/*
 * Builds the key under which one file's preview at one requested size is kept.
 */
#include "app/services/thumbnail_store.h"

namespace qv::app {

std::string ThumbnailStore::cacheKey(const std::filesystem::path& url, int maxPixelSize) {
    return url.string() + "#" + std::to_string(maxPixelSize);
}

}  // namespace qv::app
