/*
 * Shows one thumbnail from a shared ThumbnailStore, loading it asynchronously only once the view
 * is visible. Until a load result arrives, painting falls back to the store's cached image for the
 * URL, then to the symbol. A generation counter drops replies from loads that a newer load
 * replaced.
 */
#include "app/views/stage/sample_fixture_thumbnail_view.h"

#include <QPainter>
#include <QPainterPath>

#include "app/services/thumbnail_store.h"
#include "app/views/stage/stage_style.h"
#include "app/views/studio_icons.h"

namespace qv::app {
namespace {

constexpr int kThumbnailSide = 22;
constexpr int kThumbnailImageSide = 18;
constexpr double kThumbnailCornerRadius = 4;

}  // namespace

QImage thumbnailImage(const Thumbnail& thumbnail) {
    // No thumbnail or a zero or negative side gives a null image, which paints the symbol.
    if (!thumbnail || thumbnail->width <= 0 || thumbnail->height <= 0)
        return {};
    // Straight RGBA, as the codec decodes it.
    return QImage(thumbnail->pixels.data(), static_cast<int>(thumbnail->width), static_cast<int>(thumbnail->height),
                  static_cast<qsizetype>(thumbnail->width * 4), QImage::Format_RGBA8888)
        .copy();
}

SampleFixtureThumbnailView::SampleFixtureThumbnailView(ThumbnailStore& thumbnails, QWidget* parent)
    : QWidget(parent), thumbnails_(thumbnails) {
    setFixedSize(kThumbnailSide, kThumbnailSide);
}

void SampleFixtureThumbnailView::setURL(const std::optional<std::filesystem::path>& url) {
    // The same URL is skipped only once loaded; before that a repeat call still resets and
    // reloads.
    if (url == url_ && loadedForURL_)
        return;
    url_ = url;
    image_ = QImage();
    loadedForURL_ = false;
    // A hidden view waits for showEvent to load.
    if (isVisible())
        load();
}

QImage SampleFixtureThumbnailView::shownImage() const {
    // The loaded image wins; without one the cache is asked on every paint.
    if (!image_.isNull() || !url_)
        return image_;
    return thumbnailImage(thumbnails_.cachedImage(*url_, ThumbnailStore::kSampleSize));
}

void SampleFixtureThumbnailView::showEvent(QShowEvent*) {
    if (!loadedForURL_)
        load();
}

void SampleFixtureThumbnailView::load() {
    loadedForURL_ = true;
    // Each load takes a new generation, so a reply from an earlier load no longer matches and is
    // ignored.
    const std::uint64_t generation = ++generation_;
    // No URL clears the image and repaints, showing the symbol.
    if (!url_) {
        image_ = QImage();
        update();
        return;
    }
    thumbnails_.loadThumbnail(*url_, ThumbnailStore::kSampleSize).then(this, [this, generation](Thumbnail thumbnail) {
        if (generation != generation_)
            return;
        image_ = thumbnailImage(thumbnail);
        update();
    });
}

void SampleFixtureThumbnailView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath square;
    square.addRoundedRect(QRectF(rect()), kThumbnailCornerRadius, kThumbnailCornerRadius);
    painter.fillPath(square, QColor(255, 255, 255, 235));

    const QImage shown = shownImage();
    if (!shown.isNull()) {
        // Scaled to fit 18 × 18 keeping its aspect and centred in 22: a 36 × 18 image becomes 18 ×
        // 9 at (2, 6.5).
        QSizeF fitted = QSizeF(shown.size()).scaled(kThumbnailImageSide, kThumbnailImageSide, Qt::KeepAspectRatio);
        const QRectF target(QPointF((kThumbnailSide - fitted.width()) / 2, (kThumbnailSide - fitted.height()) / 2), fitted);
        painter.drawImage(target, shown);
    } else {
        // On the white square the symbol takes a dark ink in every appearance.
        const int symbol = 11;
        painter.drawPixmap((kThumbnailSide - symbol) / 2, (kThumbnailSide - symbol) / 2,
                           tintedStudioIcon(QStringLiteral("sparkles"), QColor(0, 0, 0, 140)).pixmap(symbol, symbol));
    }
    if (outlined_) {
        painter.setPen(QPen(quaternaryTextColor(), 0.75));
        // Inset by half the 0.75 pen so the hairline lies inside the square.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.375, 0.375, -0.375, -0.375), kThumbnailCornerRadius, kThumbnailCornerRadius);
    }
}

}  // namespace qv::app
