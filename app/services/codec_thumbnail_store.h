#pragma once
// The thumbnail store over the image codec: files decode on a worker of the store's own, are
// scaled down to the size asked (never below 32 pixels on the longer side), and the most
// recently used 200 previews are kept.

#include <list>
#include <string>
#include <unordered_map>
#include <utility>

#include <QObject>

#include "app/services/serial_worker.h"
#include "app/services/thumbnail_store.h"

namespace qv::app {

class CodecThumbnailStore final : public QObject, public ThumbnailStore {
    Q_OBJECT

  public:
    static constexpr std::size_t kCapacity = 200;

    explicit CodecThumbnailStore(QObject* parent = nullptr);
    ~CodecThumbnailStore() override;

    Thumbnail cachedImage(const std::filesystem::path& url, int maxPixelSize) const override;
    QFuture<Thumbnail> loadThumbnail(const std::filesystem::path& url, int maxPixelSize) override;
    void invalidate(const std::filesystem::path& url) override;
    QFuture<std::optional<ImagePixelSize>> imagePixelSize(const std::filesystem::path& url) override;

    // The size an image of width × height takes when its longer side becomes at most maxSide,
    // each side the nearest whole number and at least 1.
    static ImagePixelSize fittedSize(std::int64_t width, std::int64_t height, std::int64_t maxSide);

  private:
    void keep(const std::string& key, Thumbnail image);

    // Most recently used first.
    std::list<std::pair<std::string, Thumbnail>> order_;
    std::unordered_map<std::string, std::list<std::pair<std::string, Thumbnail>>::iterator> entries_;
    SerialWorker decoder_;
};

}  // namespace qv::app
