#pragma once
// One row of the history: the session's thumbnail tile, its title (cut in the middle, the whole
// title as tooltip) with the "QA" badge, and one status line (tracing, the mode and match, failed,
// or queued). Assistive technology reads the row as one sentence. What it shows is a function of
// its inputs; its only own state is the thumbnail, loaded once per source file.

#include <cstdint>
#include <filesystem>
#include <optional>

#include <QImage>
#include <QWidget>

#include "app/model/session_state.h"
#include "app/views/window/session_row_texts.h"

class QLabel;

namespace qv::app {

class BusySpinner;
class ElidedLabel;
class ThumbnailStore;

// The 34-point tile: the image fitted into 30 points, or the "photo" symbol, with its border.
class SessionThumbnailTile : public QWidget {
    Q_OBJECT

  public:
    explicit SessionThumbnailTile(QWidget* parent = nullptr);
    void setImage(const QImage& image);
    bool showsImage() const { return !image_.isNull(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QImage image_;
};

// The "QA" capsule.
class QABadge : public QWidget {
    Q_OBJECT

  public:
    explicit QABadge(QWidget* parent = nullptr);
    void setSelected(bool selected);
    QColor fill() const;
    QColor textColour() const;
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    bool selected_ = false;
};

class SessionRowView : public QWidget {
    Q_OBJECT

  public:
    SessionRowView(ThumbnailStore& thumbnails, QWidget* parent = nullptr);

    // Shows the session; the thumbnail loads again only when its source file changed.
    void show(const SessionItem& item, bool isRunningHere, bool isSelected);

    SessionRowStatus status() const { return status_; }
    QString summary() const;
    QString titleText() const;
    QString statusLineText() const;
    QString titleTooltip() const;
    bool showsQABadge() const;
    QABadge* qaBadge() const { return badge_; }
    QLabel* failedLabel() const { return failedText_; }
    SessionThumbnailTile* tile() const { return tile_; }

  protected:
    void changeEvent(QEvent* event) override;

  private:
    void loadThumbnail(const std::filesystem::path& url);
    void showStatus();
    void refreshColours();

    ThumbnailStore& thumbnails_;
    SessionThumbnailTile* tile_;
    ElidedLabel* title_;
    QABadge* badge_;
    QWidget* runningLine_;
    BusySpinner* spinner_;
    QLabel* completedMode_;
    QLabel* completedDot_;
    QLabel* completedMatch_;
    QWidget* completedLine_;
    QWidget* failedLine_;
    QLabel* failedIcon_;
    QLabel* failedText_;
    QLabel* queuedLine_;
    QLabel* runningText_;

    // What the row last showed, so that a refresh of an unchanged session costs nothing: the
    // history refreshes every row at each change of the view model, live progress included.
    struct Shown {
        QString summary;
        QString mode;
        double ssim = 0;
        bool badge = false;
        bool selected = false;
        std::filesystem::path sourceURL;
        std::size_t thumbnailBytes = 0;
        bool hasCachedThumbnail = false;
        friend bool operator==(const Shown&, const Shown&) = default;
    };
    std::optional<Shown> shown_;

    SessionItem item_;
    bool running_ = false;
    bool selected_ = false;
    SessionRowStatus status_ = SessionRowStatus::queued;
    std::optional<std::filesystem::path> thumbnailURL_;
    QImage loaded_;
    std::uint64_t generation_ = 0;
};

}  // namespace qv::app
