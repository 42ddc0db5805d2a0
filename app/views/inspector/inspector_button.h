#pragma once
// The inspector's push button: as wide as its title and symbol need at its control size, not the
// platform's minimum width of a dialog button, so that rows of small buttons fit the column.

#include <QPushButton>

#include "app/views/inspector/inspector_style.h"

namespace qv::app::inspector {

class InspectorButton : public QPushButton {
    Q_OBJECT

  public:
    explicit InspectorButton(ControlSize size, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  private:
    ControlSize size_;
};

}  // namespace qv::app::inspector
