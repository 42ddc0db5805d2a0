#pragma once
// Buttons of long operations: while their operation runs the title and symbol give way to a small
// spinning indicator and a busy text ("Outlining Text…"), and the button is disabled by its owner.
// The spinner is also shown on its own, in the "Tracing in Progress" placeholder.

#include <QTimer>
#include <QWidget>

#include "app/views/inspector/inspector_button.h"
#include "app/views/inspector/inspector_style.h"

class QHBoxLayout;
class QLabel;

namespace qv::app::inspector {

class BusySpinner : public QWidget {
    Q_OBJECT

  public:
    explicit BusySpinner(int side, QWidget* parent = nullptr);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    QTimer timer_;
    int step_ = 0;
};

class BusyButton : public InspectorButton {
    Q_OBJECT

  public:
    BusyButton(const QString& title, const QString& symbol, ControlSize size,
               ButtonStyle style = ButtonStyle::bordered, QWidget* parent = nullptr);

    // The idle face: title and symbol (empty for none).
    void setFace(const QString& title, const QString& symbol);
    // Shows the spinner and the busy text (spacing between them in points) instead of the face.
    void setBusy(bool busy, const QString& busyText = {}, int spacing = 6);
    bool isBusy() const { return busy_; }
    QString busyText() const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QString title_;
    QString symbol_;
    bool busy_ = false;
    QWidget* busyFace_;
    QLabel* busyLabel_;
    QHBoxLayout* busyRow_;
};

}  // namespace qv::app::inspector
