#pragma once
// The indeterminate progress indicator of the stage: an arc that turns while the widget is shown.

#include <QTimer>
#include <QWidget>

namespace qv::app {

class BusySpinner : public QWidget {
    Q_OBJECT

  public:
    // `diameter` in points: 12 for the small control size, 20 for the regular one.
    explicit BusySpinner(int diameter, QWidget* parent = nullptr);

    QSize sizeHint() const override { return {diameter_, diameter_}; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    int diameter_;
    int angle_ = 0;
    QTimer timer_;
};

}  // namespace qv::app
