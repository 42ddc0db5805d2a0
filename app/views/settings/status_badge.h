#pragma once
// A short status word on a capsule of its own fill ("Active", "Downloaded"), padded 6 left and
// right and 2 above and below.

#include <QColor>
#include <QLabel>

namespace qv::app::settings {

class StatusBadge : public QLabel {
    Q_OBJECT

  public:
    StatusBadge(const QString& text, QFont::Weight weight, QWidget* parent = nullptr);

    void setColours(const QColor& text, const QColor& fill);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QColor text_;
    QColor fill_;
};

}  // namespace qv::app::settings
