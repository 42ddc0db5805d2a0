#pragma once
// A scripted thumbnail store: cachedImage() answers from the map the test fills, loads and pixel
// sizes from their scripts, and invalidate() records the file and drops its entries of the sizes
// the real store drops. No image is decoded.

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/services/testing/scripted_operation.h"
#include "app/services/thumbnail_store.h"

namespace qv::app::testing {

struct ThumbnailCall {
    std::filesystem::path url;
    int maxPixelSize = 0;
};

class FakeThumbnailStore : public ThumbnailStore {
  public:
    // By cacheKey(url, size).
    std::map<std::string, Thumbnail> cached;
    ScriptedOperation<ThumbnailCall, Thumbnail> loads;
    ScriptedOperation<ThumbnailCall, std::optional<ImagePixelSize>> pixelSizes;
    std::vector<std::filesystem::path> invalidated;

    Thumbnail cachedImage(const std::filesystem::path& url, int maxPixelSize) const override {
        const auto found = cached.find(cacheKey(url, maxPixelSize));
        return found == cached.end() ? nullptr : found->second;
    }
    QFuture<Thumbnail> loadThumbnail(const std::filesystem::path& url, int maxPixelSize) override {
        return loads.answer({url, maxPixelSize});
    }
    void invalidate(const std::filesystem::path& url) override {
        invalidated.push_back(url);
        for (const int size : kInvalidatedSizes) cached.erase(cacheKey(url, size));
    }
    QFuture<std::optional<ImagePixelSize>> imagePixelSize(const std::filesystem::path& url) override {
        return pixelSizes.answer({url, 0});
    }
};

}  // namespace qv::app::testing
