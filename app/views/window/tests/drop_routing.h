#pragma once
// Where the window system delivers a drag over a window: the deepest widget under the point that
// takes drops, looking outwards from the one under the point, as Qt's widget windows route it; and
// a drop delivered there.

#include <memory>

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QPoint>
#include <QUrl>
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

// A drag entering at the point and dropped there, delivered as the window system would; whether
// the drop was taken.
inline bool dropAt(QWidget* window, const QPoint& point, const QMimeData& data) {
    QWidget* target = dropTargetAt(window, point);
    if (target == nullptr)
        return false;
    const QPoint local = target->mapFrom(window, point);
    QDragEnterEvent enter(local, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    if (!enter.isAccepted())
        return false;
    QDropEvent drop(QPointF(local), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    return drop.isAccepted();
}

// What a file manager's drag of these links carries.
inline std::unique_ptr<QMimeData> urls(const QList<QUrl>& list) {
    auto data = std::make_unique<QMimeData>();
    data->setUrls(list);
    return data;
}

}  // namespace qv::app::testing
