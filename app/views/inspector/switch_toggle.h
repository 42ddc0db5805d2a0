#pragma once
// A switch: a check box drawn as a sliding knob on a track, with no text of its own (the row it
// stands in carries the visible label; the switch carries it as its accessible name).

#include <QCheckBox>

#include "app/views/inspector/inspector_style.h"

namespace qv::app::inspector {

class SwitchToggle : public QCheckBox {
    Q_OBJECT

  public:
    explicit SwitchToggle(const QString& accessibleName, ControlSize size = ControlSize::regular,
                          QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

  private:
    ControlSize size_;
};

}  // namespace qv::app::inspector
