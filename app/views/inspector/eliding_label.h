#pragma once
// A one-line label that fits its width: it may first shrink its text down to a floor (a metric
// card's label goes to 85 %), then cuts it with an ellipsis. Its whole text stays its accessible
// text.

#include <QLabel>

namespace qv::app::inspector {

class ElidingLabel : public QLabel {
    Q_OBJECT

  public:
    explicit ElidingLabel(const QString& text = {}, double minimumScale = 1.0, QWidget* parent = nullptr);

    QSize minimumSizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    double minimumScale_;
};

}  // namespace qv::app::inspector
