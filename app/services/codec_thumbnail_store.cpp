/*
 * Decodes image files into scaled-down RGBA previews on the store's own serial worker and keeps
 * them in a least-recently-used cache keyed by cacheKey of path and asked size. order_ holds the
 * entries most recent first, and entries_ maps each key to its list node, so a lookup, a move to
 * the front and an eviction each take constant time. loadThumbnail answers from the cache or
 * queues a decode whose result is stored through keep in the completion. invalidate drops the
 * entries for the sizes in kInvalidatedSizes, and imagePixelSize decodes a whole file only to
 * report its dimensions.
 */
#include "app/services/codec_thumbnail_store.h"

#include <algorithm>
#include <cmath>

#include "app/services/worker_call.h"
#include "base/imaging/image_codec.h"

namespace qv::app {

CodecThumbnailStore::CodecThumbnailStore(QObject* parent) : QObject(parent) {}

CodecThumbnailStore::~CodecThumbnailStore() {
    // The worker is stopped in the destructor body, before any member of the store is destroyed.
    decoder_.stop();
}

// Example: 4000 × 3000 with maxSide 256 gives a scale of 0.064 and 256 × 192; 10000 × 1 with
// maxSide 100 rounds the short side to 0, which the max raises to 1.
ImagePixelSize CodecThumbnailStore::fittedSize(std::int64_t width, std::int64_t height, std::int64_t maxSide) {
    const std::int64_t longer = std::max(width, height);
    // An image already within the limit keeps its exact size, so fitting never enlarges.
    if (longer <= maxSide)
        return {width, height};
    const double scale = static_cast<double>(maxSide) / static_cast<double>(longer);
    const auto side = [scale](std::int64_t length) {
        return std::max<std::int64_t>(1, std::llround(static_cast<double>(length) * scale));
    };
    return {side(width), side(height)};
}

Thumbnail CodecThumbnailStore::cachedImage(const std::filesystem::path& url, int maxPixelSize) const {
    const auto found = entries_.find(cacheKey(url, maxPixelSize));
    // Only a lookup: unlike loadThumbnail it leaves the entry's place in the recency order
    // unchanged. found->second is the list node, and its second is the image.
    return found == entries_.end() ? nullptr : found->second->second;
}

void CodecThumbnailStore::keep(const std::string& key, Thumbnail image) {
    // A key that is stored again loses its old node first, so each key has exactly one node and
    // the map never holds a stale iterator.
    if (const auto found = entries_.find(key); found != entries_.end()) {
        order_.erase(found->second);
        entries_.erase(found);
    }
    order_.emplace_front(key, std::move(image));
    entries_[key] = order_.begin();
    // Evicts from the back, the least recently used, until at most kCapacity remain; the map entry
    // is erased while the node and its key still exist.
    while (order_.size() > kCapacity) {
        entries_.erase(order_.back().first);
        order_.pop_back();
    }
}

QFuture<Thumbnail> CodecThumbnailStore::loadThumbnail(const std::filesystem::path& url, int maxPixelSize) {
    const std::string key = cacheKey(url, maxPixelSize);
    if (const auto found = entries_.find(key); found != entries_.end()) {
        // splice moves the node to the front without invalidating the iterator kept in entries_.
        order_.splice(order_.begin(), order_, found->second);
        return QtFuture::makeReadyFuture(found->second->second);
    }
    // The decode never targets less than kMinimumDecodeSize, while the cache key keeps the size
    // that was asked for.
    const std::int64_t limit = std::max(kMinimumDecodeSize, maxPixelSize);
    return callOnWorker(
        this, decoder_, {},
        [url, limit](std::stop_token) -> Thumbnail {
            try {
                RGBAImage image = ImageCodec::loadStraightRGBA(url);
                const ImagePixelSize size = fittedSize(image.width, image.height, limit);
                if (size.width != image.width || size.height != image.height)
                    image = ImageCodec::resizeRGBA(image, size.width, size.height, true);
                return std::make_shared<const RGBAImage>(std::move(image));
            } catch (const std::exception&) {
                return nullptr;  // not an image the codec reads: nothing is kept, the next ask tries again
            }
        },
        [this, key](Thumbnail image) {
            // A failed decode is null and is not stored.
            if (image)
                keep(key, image);
            return image;
        });
}

void CodecThumbnailStore::invalidate(const std::filesystem::path& url) {
    // Only the sizes in kInvalidatedSizes are dropped; an entry cached under any other size stays.
    for (const int size : kInvalidatedSizes) {
        if (const auto found = entries_.find(cacheKey(url, size)); found != entries_.end()) {
            order_.erase(found->second);
            entries_.erase(found);
        }
    }
}

QFuture<std::optional<ImagePixelSize>> CodecThumbnailStore::imagePixelSize(const std::filesystem::path& url) {
    // The whole image is decoded just to read its width and height; a file the codec cannot read
    // answers nullopt.
    return callOnWorker(this, decoder_, {}, [url](std::stop_token) -> std::optional<ImagePixelSize> {
        try {
            const RGBAImage image = ImageCodec::loadStraightRGBA(url);
            return ImagePixelSize{image.width, image.height};
        } catch (const std::exception&) {
            return std::nullopt;
        }
    });
}

}  // namespace qv::app
