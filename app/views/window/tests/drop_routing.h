#pragma once
// Where the window system delivers a drag over a window: the deepest widget under the point that
// takes drops, looking outwards from the one under the point, as Qt's widget windows route it.

#include <QPoint>
#include <QWidget>

namespace qv::app::testing {

inline QWidget* dropTargetAt(QWidget* window, const QPoint& point) {
    QWidget* widget = window->childAt(point);
    if (widget == nullptr)
        widget = window;
    while (widget != nullptr && !widget->acceptDrops() && !widget->isWindow())
        widget = widget->parentWidget();
    return widget != nullptr && widget->acceptDrops() ? widget : nullptr;
}

}  // namespace qv::app::testing
