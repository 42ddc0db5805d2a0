#pragma once
// The floating notice: a capsule with the style's symbol, the message (at most two lines) and,
// when the notice names an action and an action is given, its button.

#include <functional>
#include <optional>

#include "app/model/interface_enums.h"
#include "app/views/stage/material_panel.h"

class QLabel;
class QPushButton;

namespace qv::app {

class ElidedLabel;

class ToastPillView : public MaterialPanel {
    Q_OBJECT

  public:
    explicit ToastPillView(QWidget* parent = nullptr);

    void setInputs(const ToastNotice& notice, std::function<void()> onAction);
    const std::optional<ToastNotice>& notice() const { return notice_; }

  private:
    std::optional<ToastNotice> notice_;
    std::function<void()> onAction_;
    QLabel* icon_;
    ElidedLabel* message_;
    QPushButton* action_;
};

}  // namespace qv::app
