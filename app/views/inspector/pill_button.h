#pragma once
// A capsule button of a row of choices (the spot colour limits): filled with the accent colour
// and titled in white at semibold weight while chosen, on the control background otherwise. It is
// checkable so that assistive technology reads the chosen one as selected; its owner sets it.

#include <QPushButton>

namespace qv::app::inspector {

class PillButton : public QPushButton {
    Q_OBJECT

  public:
    PillButton(const QString& title, const QString& accessibleName, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace qv::app::inspector
