/*
 * Builds and updates one history row. show() compares a snapshot of everything the row displays
 * with the last one and returns early when nothing changed; otherwise it sets title and badge,
 * lets showStatus make one of the four status lines visible and fill it, recolours through
 * refreshColours, and sets the accessible name from the same summary sentence. The thumbnail comes
 * at once from a fallback chain, while loadThumbnail asks the ThumbnailStore asynchronously and a
 * generation counter drops replies for a source the row has moved on from. Palette and theme
 * changes recolour the row.
 */
#include "app/views/window/session_row_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include "app/services/thumbnail_store.h"
#include "app/views/accessibility_theme.h"
#include "app/views/stage/busy_spinner.h"
#include "app/views/stage/elided_label.h"
#include "app/views/stage/sample_fixture_thumbnail_view.h"
#include "app/views/stage/stage_style.h"
#include "app/views/studio_icons.h"

namespace qv::app {
namespace {

// The image fits into kTileImageSide inside the kTileSide tile, leaving a margin of (34 - 30) / 2
// = 2 on each side for the border.
constexpr int kTileSide = 34;
constexpr int kTileImageSide = 30;
constexpr double kTileRadius = 5;
constexpr double kImageRadius = 4;
constexpr int kSpinnerDiameter = 10;  // the mini control size
// Side of the failed line's icon pixmap.
constexpr int kCaption2Glyph = 10;

// Reparents each part into a margin-free horizontal row and adds a trailing stretch, so the parts
// pack to the left and the whole line hides or shows as one widget.
QWidget* hRow(QWidget* parent, int spacing, std::initializer_list<QWidget*> parts) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    for (QWidget* part : parts) {
        part->setParent(row);
        layout->addWidget(part, 0, Qt::AlignVCenter);
    }
    layout->addStretch(1);
    return row;
}

// Missing or empty bytes give a null image, and QImage::fromData also gives a null image for data
// it cannot decode, so callers test isNull in both cases.
QImage decoded(const std::optional<std::vector<std::uint8_t>>& bytes) {
    if (!bytes || bytes->empty())
        return {};
    return QImage::fromData(bytes->data(), static_cast<int>(bytes->size()));
}

}  // namespace

// ---- the tile ----

SessionThumbnailTile::SessionThumbnailTile(QWidget* parent) : QWidget(parent) {
    setFixedSize(kTileSide, kTileSide);
}

void SessionThumbnailTile::setImage(const QImage& image) {
    image_ = image;
    update();
}

void SessionThumbnailTile::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath tile;
    tile.addRoundedRect(QRectF(rect()), kTileRadius, kTileRadius);
    painter.fillPath(tile, controlBackgroundColor());
    // A 60 by 40 image fits to 30 by 20 and is placed at (2, 7), centred in the 34-point tile.
    if (!image_.isNull()) {
        const QSizeF fitted =
            QSizeF(image_.size()).scaled(kTileImageSide, kTileImageSide, Qt::KeepAspectRatio);
        const QRectF target(QPointF((kTileSide - fitted.width()) / 2, (kTileSide - fitted.height()) / 2),
                            fitted);
        QPainterPath clip;
        clip.addRoundedRect(target, kImageRadius, kImageRadius);
        // Saving and restoring keeps the rounded clip off the border drawn afterwards.
        painter.save();
        painter.setClipPath(clip);
        painter.drawImage(target, image_);
        painter.restore();
    } else {
        const int symbol = 16;
        // The 16-point symbol sits at (9, 9); the pixmap is made at the widget's device pixel
        // ratio so it stays sharp on dense screens.
        painter.drawPixmap((kTileSide - symbol) / 2, (kTileSide - symbol) / 2,
                           tintedStudioIcon(QStringLiteral("photo"), secondaryTextColor())
                               .pixmap(QSize(symbol, symbol), devicePixelRatioF()));
    }
    // The border lies inside the tile's edge, over the image.
    painter.setPen(QPen(quaternaryTextColor(), 1));
    // The half-point inset puts the 1-point pen wholly inside the widget rect instead of half of
    // it outside and clipped.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), kTileRadius, kTileRadius);
}

// ---- the badge ----

QABadge::QABadge(QWidget* parent) : QWidget(parent) {
    setFont(stageFont(TextStyle::caption2, QFont::Bold));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void QABadge::setSelected(bool selected) {
    selected_ = selected;
    update();
}

QColor QABadge::fill() const {
    // On a selected row the badge takes the selection fill so it stays readable against the
    // highlight.
    return selected_ ? WCAGStatusColors::selectedBadgeFill() : WCAGStatusColors::warningFill();
}

QColor QABadge::textColour() const {
    return selected_ ? QColor(Qt::white) : WCAGStatusColors::warningText();
}

QSize QABadge::sizeHint() const {
    const QFontMetrics metrics(font());
    // The text's width plus 10 for the capsule's side padding, and one point above and below the
    // text.
    return {metrics.horizontalAdvance(QStringLiteral("QA")) + 10, metrics.height() + 2};
}

void QABadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    paintCapsule(painter, QRectF(rect()), fill(), false);
    painter.setPen(textColour());
    painter.setFont(font());
    painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("QA"));
}

// ---- the row ----

SessionRowView::SessionRowView(ThumbnailStore& thumbnails, QWidget* parent)
    : QWidget(parent), thumbnails_(thumbnails) {
    // All four status lines are built here and stacked in one column; showStatus only toggles
    // their visibility, so no widget is rebuilt as the session changes state.
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(10);
    tile_ = new SessionThumbnailTile(this);
    row->addWidget(tile_, 0, Qt::AlignVCenter);

    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    title_ = new ElidedLabel(1, Qt::ElideMiddle, this);
    title_->setFont(stageFont(TextStyle::subheadline, QFont::Medium));
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    badge_ = new QABadge(this);
    auto* titleLine = new QHBoxLayout;
    titleLine->setSpacing(4);
    titleLine->addWidget(title_, 1);
    titleLine->addWidget(badge_, 0, Qt::AlignVCenter);
    column->addLayout(titleLine);

    // Parts made without a parent are reparented by hRow when their line is built.
    spinner_ = new BusySpinner(kSpinnerDiameter);
    runningText_ = makeStageLabel(QStringLiteral("Tracing\u2026"), TextStyle::caption, QFont::Normal,
                                  secondaryTextColor(), nullptr);
    runningLine_ = hRow(this, 5, {spinner_, runningText_});

    completedMode_ = makeStageLabel({}, TextStyle::caption2, QFont::Normal, secondaryTextColor(), nullptr);
    completedDot_ = makeStageLabel(QStringLiteral("\u00b7"), TextStyle::caption2, QFont::Normal,
                                   tertiaryTextColor(), nullptr);
    completedMatch_ = makeStageLabel({}, TextStyle::caption2, QFont::Normal, secondaryTextColor(), nullptr);
    completedMatch_->setFont(stageFont(TextStyle::caption2, QFont::Normal, true));
    completedLine_ = hRow(this, 5, {completedMode_, completedDot_, completedMatch_});

    // Gets no pixmap here; refreshColours draws the icon in the colour that fits the selection.
    failedIcon_ = new QLabel;
    failedText_ =
        makeStageLabel(QStringLiteral("Failed"), TextStyle::caption, QFont::Medium, QColor(), nullptr);
    failedLine_ = hRow(this, 4, {failedIcon_, failedText_});

    queuedLine_ = makeStageLabel({}, TextStyle::caption2, QFont::Normal, secondaryTextColor(), this);
    // The cast gives the initializer list a single element type, since queuedLine_ is a QLabel and
    // the others are QWidget.
    for (QWidget* line : {runningLine_, completedLine_, failedLine_, static_cast<QWidget*>(queuedLine_)})
        column->addWidget(line);
    row->addLayout(column, 1);
    setAccessibleName(QStringLiteral("Session"));
}

void SessionRowView::show(const SessionItem& item, bool isRunningHere, bool isSelected) {
    const CandidateDTO* winner = rowWinnerCandidate(item);
    // hasCachedThumbnail is true only while no load has arrived and the store has the image
    // cached, so a thumbnail that reaches the cache between calls makes the snapshot differ and
    // the row render again.
    const Shown now{sessionRowSummary(item, isRunningHere),
                    QString::fromStdString(label(item.mode)),
                    winner ? winner->metrics.ssim : 0.0,
                    qv::app::showsQABadge(item, isRunningHere),
                    isSelected,
                    item.sourceURL,
                    item.thumbnailData ? item.thumbnailData->size() : 0,
                    loaded_.isNull() &&
                        thumbnails_.cachedImage(item.sourceURL, ThumbnailStore::kSessionListSize) != nullptr};
    // With an equal snapshot and an unchanged title label nothing is set, laid out or reloaded.
    if (shown_ == now && QString::fromStdString(item.title) == title_->text())
        return;
    shown_ = now;
    item_ = item;
    running_ = isRunningHere;
    selected_ = isSelected;
    // showStatus and summary read item_, running_, selected_ and status_, not the arguments, so
    // these must be set before they run.
    status_ = sessionRowStatus(item, isRunningHere);

    const QString title = QString::fromStdString(item.title);
    title_->setText(title);
    title_->setToolTip(title);
    badge_->setVisible(qv::app::showsQABadge(item, isRunningHere));
    badge_->setSelected(isSelected);
    showStatus();
    refreshColours();
    // Replaces the constructor's placeholder name with the full sentence.
    setAccessibleName(summary());

    // thumbnailURL_ starts empty, so the first show always starts a load.
    if (thumbnailURL_ != item.sourceURL)
        loadThumbnail(item.sourceURL);
    // Rendering never waits: the loaded image, the store's cached one, the stored bytes, the symbol.
    QImage shown = loaded_;
    if (shown.isNull())
        shown = thumbnailImage(thumbnails_.cachedImage(item.sourceURL, ThumbnailStore::kSessionListSize));
    if (shown.isNull())
        shown = decoded(item.thumbnailData);
    tile_->setImage(shown);
}

void SessionRowView::loadThumbnail(const std::filesystem::path& url) {
    // The previous image stays until the new one arrives.
    thumbnailURL_ = url;
    // Each call takes a new generation; a reply from an older call finds generation_ moved on and
    // is ignored, so a slow load of the previous file cannot overwrite the current image.
    const std::uint64_t generation = ++generation_;
    thumbnails_.loadThumbnail(url, ThumbnailStore::kSessionListSize)
        .then(this, [this, generation](Thumbnail thumbnail) {
            if (generation != generation_)
                return;
            loaded_ = thumbnailImage(thumbnail);
            // A null result leaves whatever fallback the tile already shows.
            if (!loaded_.isNull())
                tile_->setImage(loaded_);
        });
}

void SessionRowView::showStatus() {
    runningLine_->setVisible(status_ == SessionRowStatus::running);
    completedLine_->setVisible(status_ == SessionRowStatus::completed);
    failedLine_->setVisible(status_ == SessionRowStatus::failed);
    queuedLine_->setVisible(status_ == SessionRowStatus::queued);
    const QString mode = QString::fromStdString(label(item_.mode));
    // The winner is dereferenced only in the completed state, where rowWinnerCandidate cannot be
    // null.
    if (status_ == SessionRowStatus::completed) {
        completedMode_->setText(mode);
        completedMatch_->setText(sessionMatchText(rowWinnerCandidate(item_)->metrics.ssim));
    }
    // The queued text is refreshed even while its line is hidden.
    queuedLine_->setText(queuedLineText(item_.mode));
    // The height follows the one line shown, at once: the list sizes its row from it.
    for (QLayout* nested : layout()->findChildren<QLayout*>()) nested->invalidate();
    layout()->invalidate();
    updateGeometry();
}

void SessionRowView::refreshColours() {
    // White on the selection's highlight; the status colour otherwise.
    const QColor failed = selected_ ? QColor(Qt::white) : WCAGStatusColors::errorText();
    failedIcon_->setPixmap(tintedStudioIcon(QStringLiteral("exclamationmark.octagon.fill"), failed)
                               .pixmap(QSize(kCaption2Glyph, kCaption2Glyph), devicePixelRatioF()));
    setLabelColour(failedText_, failed);
    // The other texts follow the list's own selection look.
    const QColor primary = selected_ ? palette().color(QPalette::HighlightedText) : primaryTextColor();
    setLabelColour(title_, primary);
    for (QLabel* secondary : {runningText_, completedMode_, completedMatch_, queuedLine_})
        setLabelColour(secondary, selected_ ? withAlpha(primary, 0.8) : secondaryTextColor());
    setLabelColour(completedDot_, selected_ ? withAlpha(primary, 0.6) : tertiaryTextColor());
    // The badge and tile repaint so their theme-derived colours follow the change.
    badge_->update();
    tile_->update();
}

QString SessionRowView::summary() const {
    return sessionRowSummary(item_, running_);
}

QString SessionRowView::titleText() const {
    return title_->text();
}

QString SessionRowView::titleTooltip() const {
    return title_->toolTip();
}

bool SessionRowView::showsQABadge() const {
    // isHidden reflects setVisible on the badge itself, so the answer holds even while the row is
    // not on screen.
    return !badge_->isHidden();
}

QString SessionRowView::statusLineText() const {
    switch (status_) {
        case SessionRowStatus::running:
            return runningText_->text();
        case SessionRowStatus::completed:
            // A completed row reads "<mode> · 97.5%", the same separator the visible line shows.
            return completedMode_->text() + QStringLiteral(" \u00b7 ") + completedMatch_->text();
        case SessionRowStatus::failed:
            return failedText_->text();
        case SessionRowStatus::queued:
            return queuedLine_->text();
    }
    return {};
}

void SessionRowView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The status colours and the highlight depend on palette and theme, so both events recolour
    // the row.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ThemeChange)
        refreshColours();
}

}  // namespace qv::app
