/*
 * Shows a transient notice as a capsule that holds a tinted status icon, the message and an
 * optional action button. The constructor builds this row once. setInputs then recolours the icon,
 * replaces the text and decides whether the button shows, keeping the notice and callback for
 * later. The pill resizes itself to its content after each change.
 */
#include "app/views/stage/toast_pill_view.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

#include "app/views/accessibility_theme.h"
#include "app/views/stage/elided_label.h"
#include "app/views/stage/stage_style.h"
#include "app/views/studio_icons.h"

namespace qv::app {
namespace {

constexpr int kToastIconSize = 16;
// The pill never grows wider than a comfortable reading line.
constexpr int kToastMessageMaxWidth = 460;

}  // namespace

ToastPillView::ToastPillView(QWidget* parent)
    : MaterialPanel(Shape::capsule, 0, PanelShadow{0.14, 8, 3}, parent) {
    setObjectName(QStringLiteral("toastPill"));
    setPadding(14, 8);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(8);
    // A fixed-size constraint makes the pill take exactly its contents' size hint, so the
    // adjustSize after each new text reshapes it.
    row->setSizeConstraint(QLayout::SetFixedSize);
    icon_ = new QLabel(this);
    icon_->setFixedSize(kToastIconSize, kToastIconSize);
    // The message shows at most two lines and is cut at the right with an ellipsis.
    message_ = new ElidedLabel(2, Qt::ElideRight, this);
    message_->setFont(stageFont(TextStyle::subheadline, QFont::Medium));
    message_->setMaximumWidth(kToastMessageMaxWidth);
    action_ = new QPushButton(this);
    styleButton(action_, ButtonLook::bordered, ControlSize::small);
    connect(action_, &QPushButton::clicked, this, [this] {
        // The callback may be empty, in which case the click does nothing.
        if (onAction_)
            onAction_();
    });
    row->addWidget(icon_);
    row->addWidget(message_);
    row->addWidget(action_);
}

void ToastPillView::setInputs(const ToastNotice& notice, std::function<void()> onAction) {
    notice_ = notice;
    onAction_ = std::move(onAction);
    // Info is the default; the switch overrides the symbol and colour only for success and
    // warning.
    const char* symbol = "info.circle.fill";
    QColor colour = accentColor();
    switch (notice.style) {
        case ToastStyle::success:
            symbol = "checkmark.circle.fill";
            colour = WCAGStatusColors::successText();
            break;
        case ToastStyle::warning:
            symbol = "exclamationmark.triangle.fill";
            colour = WCAGStatusColors::warningText();
            break;
        case ToastStyle::info: break;
    }
    icon_->setPixmap(tintedStudioIcon(QLatin1String(symbol), colour).pixmap(kToastIconSize, kToastIconSize));
    message_->setText(QString::fromStdString(notice.message));
    // The button needs both a label in the notice and a callback; either one alone leaves it
    // hidden.
    const bool hasButton = notice.actionLabel.has_value() && static_cast<bool>(onAction_);
    action_->setVisible(hasButton);
    if (hasButton) {
        action_->setText(QString::fromStdString(*notice.actionLabel));
        action_->setAccessibleName(action_->text());
    }
    // Screen readers get the message as the pill's accessible name.
    setAccessibleName(message_->text());
    adjustSize();
}

}  // namespace qv::app
