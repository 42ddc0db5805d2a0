#pragma once
// The small picture on a sample tile: the sample's thumbnail on a white rounded square, or the
// "sparkles" symbol while there is none (a missing or unreadable file). A thumbnail already in
// the shared cache shows on the first frame.

#include <cstdint>
#include <filesystem>
#include <optional>

#include <QImage>
#include <QWidget>

#include "app/services/thumbnail_store.h"

namespace qv::app {

// A thumbnail as an image to draw (a copy); null for none or an empty one.
QImage thumbnailImage(const Thumbnail& thumbnail);

class SampleFixtureThumbnailView : public QWidget {
    Q_OBJECT

  public:
    SampleFixtureThumbnailView(ThumbnailStore& thumbnails, QWidget* parent = nullptr);

    // Loads the thumbnail anew when the location changes.
    void setURL(const std::optional<std::filesystem::path>& url);
    // The picture shown; null while the symbol shows.
    QImage shownImage() const;
    // A hairline drawn over the square's edge, as the sample tiles frame it.
    void setOutlined(bool outlined) { outlined_ = outlined; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    void load();

    ThumbnailStore& thumbnails_;
    std::optional<std::filesystem::path> url_;
    QImage image_;
    std::uint64_t generation_ = 0;
    bool loadedForURL_ = false;
    bool outlined_ = false;
};

}  // namespace qv::app
