/*
 * Gives each AnnouncementBanner an accessible interface whose role follows its priority and whose
 * name is its text, and keeps at most one banner per window. The accessibility factory is
 * installed once, on the first post. Each post removes the window's earlier banners, creates a new
 * one-pixel child that ignores the mouse and takes no focus, and schedules its deletion after
 * kShownMs.
 */
#include "app/views/announcement_banner.h"

#include <QAccessibleWidget>
#include <QTimer>

namespace qv::app {
namespace {

// Long enough for a screen reader to read the object's name after the event.
constexpr int kShownMs = 8000;

class AccessibleAnnouncementBanner : public QAccessibleWidget {
  public:
    explicit AccessibleAnnouncementBanner(AnnouncementBanner* banner) : QAccessibleWidget(banner) {}

    QAccessible::Role role() const override {
        return banner()->priority() == AnnouncementPriority::high ? QAccessible::AlertMessage
                                                                  : QAccessible::Notification;
    }
    QString text(QAccessible::Text kind) const override {
        return kind == QAccessible::Name ? banner()->text() : QAccessibleWidget::text(kind);
    }

  private:
    AnnouncementBanner* banner() const { return static_cast<AnnouncementBanner*>(widget()); }
};

// Returning null for any other class lets Qt use its other factories or its default interface for
// that object.
QAccessibleInterface* makeAccessibleBanner(const QString& className, QObject* object) {
    if (className == QLatin1String(AnnouncementBanner::staticMetaObject.className()))
        return new AccessibleAnnouncementBanner(static_cast<AnnouncementBanner*>(object));
    return nullptr;
}

}  // namespace

AnnouncementBanner& AnnouncementBanner::post(QWidget& window, const QString& text, AnnouncementPriority priority) {
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(makeAccessibleBanner);
        return true;
    }();
    (void)factoryInstalled;
    // Earlier banners are hidden and unparented at once, so that they leave the window and its
    // accessible tree before deleteLater frees them in the event loop.
    for (auto* earlier : window.findChildren<AnnouncementBanner*>(QString(), Qt::FindDirectChildrenOnly)) {
        earlier->hide();
        earlier->setParent(nullptr);
        earlier->deleteLater();
    }
    auto* banner = new AnnouncementBanner(window, text, priority);
    banner->show();
    // The banner is the timer's context, so a banner already deleted by the next post cancels its
    // timer.
    QTimer::singleShot(kShownMs, banner, &QObject::deleteLater);
    return *banner;
}

AnnouncementBanner::AnnouncementBanner(QWidget& window, const QString& text, AnnouncementPriority priority)
    : QWidget(&window), text_(text), priority_(priority) {
    setObjectName(QStringLiteral("qv-accessible-announcer"));
    setAccessibleName(text);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 1, 1);
    raise();
}

}  // namespace qv::app
