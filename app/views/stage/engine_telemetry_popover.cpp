/*
 * A popup frame that rebuilds its column on each setRows call and places itself next to an anchor
 * widget on openAt. setRows deletes the previous widgets, then adds a title, a separator and one
 * label–value row per entry. A further separator goes before the "Auto-Router" row, and the route
 * reason comes last. Any hide, including a click outside the popup, calls onClosed when it is set.
 */
#include "app/views/stage/engine_telemetry_popover.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScreen>
#include <QVBoxLayout>

#include "app/views/stage/stage_style.h"

namespace qv::app {
namespace {

constexpr int kPopoverWidth = 240;

void clear(QLayout* layout) {
    // Takes the first item until none is left. Spacers have no widget, and deleting a null widget
    // does nothing.
    while (QLayoutItem* item = layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
}

}  // namespace

EngineTelemetryPopover::EngineTelemetryPopover(QWidget* parent) : QFrame(parent, Qt::Popup) {
    setObjectName(QStringLiteral("engineTelemetryPopover"));
    setFrameShape(QFrame::StyledPanel);
    setFixedWidth(kPopoverWidth);
    setAccessibleName(QStringLiteral("Engine Telemetry"));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(12, 12, 12, 12);
    column_->setSpacing(6);
}

void EngineTelemetryPopover::setRows(const std::vector<SpecRow>& rows, const QString& routeReason) {
    clear(column_);
    column_->addWidget(makeStageLabel(QStringLiteral("Engine Telemetry"), TextStyle::caption, QFont::DemiBold,
                                      primaryTextColor(), this));
    column_->addWidget(makeSeparator(Qt::Horizontal, 0, this));
    for (const auto& [label, value] : rows) {
        if (label == QLatin1String("Auto-Router"))
            column_->addWidget(makeSeparator(Qt::Horizontal, 0, this));
        auto* row = new QWidget(this);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(makeStageLabel(label, TextStyle::caption, QFont::Normal, secondaryTextColor(), row));
        layout->addStretch(1);
        QLabel* shown = makeStageLabel(value, TextStyle::caption, QFont::Normal, primaryTextColor(), row);
        // The value uses the caption font with the third argument true, as the elapsed-time label
        // does.
        shown->setFont(stageFont(TextStyle::caption, QFont::Normal, true));
        layout->addWidget(shown);
        row->setAccessibleName(label + QStringLiteral(": ") + value);
        column_->addWidget(row);
    }
    // Rows made while the popover is open show with it at once.
    for (int i = 0; i < column_->count(); ++i)
        if (QWidget* item = column_->itemAt(i)->widget())
            item->show();
    // A null reason adds nothing, but an empty non-null one still adds an empty label.
    if (!routeReason.isNull()) {
        QLabel* reason = makeStageLabel(routeReason, TextStyle::caption2, QFont::Normal, secondaryTextColor(), this);
        reason->setWordWrap(true);
        reason->show();
        column_->addWidget(reason);
    }
    adjustSize();
}

void EngineTelemetryPopover::openAt(QWidget* anchor) {
    // Sizes to the content first, so width() and height() below are the real popup size.
    adjustSize();
    const QPoint anchorTop = anchor->mapToGlobal(QPoint(anchor->width() / 2, 0));
    // The popup is centred on the anchor and sits 6 px above its top edge.
    QPoint at(anchorTop.x() - width() / 2, anchorTop.y() - height() - 6);
    if (const QScreen* screen = anchor->screen()) {
        const QRect room = screen->availableGeometry();
        // Keeps the popup within the screen's usable width. The max keeps the clamp range valid
        // when the popup is wider than the screen.
        at.setX(std::clamp(at.x(), room.left(), std::max(room.left(), room.right() - width())));
        if (at.y() < room.top())
            at.setY(anchor->mapToGlobal(QPoint(0, anchor->height() + 6)).y());
    }
    move(at);
    show();
}

void EngineTelemetryPopover::hideEvent(QHideEvent* event) {
    QFrame::hideEvent(event);
    if (onClosed)
        onClosed();
}

}  // namespace qv::app
