#pragma once
// Small previews of image files for the session list and the sample images, and the pixel size of
// an image, both read through the image codec with the file's orientation applied. Decoding runs
// off the GUI thread; only the previews are kept, at most 200, in memory. Every member is called
// on the GUI thread and every future finishes there.

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include <QFuture>

#include "base/imaging/rgba_image.h"

namespace qv::app {

// A decoded preview; shared, never changed once made.
using Thumbnail = std::shared_ptr<const RGBAImage>;

struct ImagePixelSize {
    std::int64_t width = 0;
    std::int64_t height = 0;
    friend bool operator==(const ImagePixelSize&, const ImagePixelSize&) = default;
};

class ThumbnailStore {
  public:
    // The sizes the studio asks for: the session list's and the canvas's sample images'.
    static constexpr int kSessionListSize = 120;
    static constexpr int kSampleSize = 44;
    // No preview is made smaller than this on its longer side, whatever the size asked.
    static constexpr int kMinimumDecodeSize = 32;
    // The sizes invalidate() drops.
    static constexpr std::array<int, 3> kInvalidatedSizes{120, 144, 72};

    virtual ~ThumbnailStore() = default;

    // "<path>#<size>".
    static std::string cacheKey(const std::filesystem::path& url, int maxPixelSize);

    // The kept preview, or null; never decodes.
    virtual Thumbnail cachedImage(const std::filesystem::path& url, int maxPixelSize) const = 0;
    // The kept preview, or one decoded now (its longer side at most max(size, 32)) and kept under
    // the size asked; null, and nothing kept, for a file the codec cannot decode.
    virtual QFuture<Thumbnail> loadThumbnail(const std::filesystem::path& url, int maxPixelSize) = 0;
    // Drops the file's previews of the sizes 120, 144 and 72; other sizes stay.
    virtual void invalidate(const std::filesystem::path& url) = 0;
    // The upright pixel size of the image; none when the codec cannot decode it.
    virtual QFuture<std::optional<ImagePixelSize>> imagePixelSize(const std::filesystem::path& url) = 0;
};

}  // namespace qv::app
