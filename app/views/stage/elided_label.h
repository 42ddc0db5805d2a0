#pragma once
// A label that never grows past its line limit: text that needs more lines is cut with an
// ellipsis on the last one (at its end, or in the middle for a one-line label that names a file).
// Assistive technologies still read the whole text.

#include <QLabel>

namespace qv::app {

class ElidedLabel : public QLabel {
    Q_OBJECT

  public:
    ElidedLabel(int maxLines, Qt::TextElideMode mode, QWidget* parent = nullptr);

    // The lines as drawn at the current width.
    QStringList shownLines() const { return linesFor(width()); }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return maxLines_ > 1; }
    int heightForWidth(int width) const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QStringList linesFor(int width) const;

    int maxLines_;
    Qt::TextElideMode mode_;
};

}  // namespace qv::app
