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

QAccessibleInterface* makeAccessibleBanner(const QString& className, QObject* object) {
    if (className == QLatin1String(AnnouncementBanner::staticMetaObject.className()))
        return new AccessibleAnnouncementBanner(static_cast<AnnouncementBanner*>(object));
    return nullptr;
}

}  // namespace

AnnouncementBanner& AnnouncementBanner::of(QWidget& window) {
    if (auto* existing = window.findChild<AnnouncementBanner*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(makeAccessibleBanner);
        return true;
    }();
    (void)factoryInstalled;
    return *new AnnouncementBanner(window);
}

AnnouncementBanner::AnnouncementBanner(QWidget& window) : QWidget(&window) {
    setObjectName(QStringLiteral("qv-accessible-announcer"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    setGeometry(0, 0, 1, 1);
    hide();
    hideLater_ = new QTimer(this);
    hideLater_->setSingleShot(true);
    hideLater_->setInterval(kShownMs);
    connect(hideLater_, &QTimer::timeout, this, &QWidget::hide);
}

void AnnouncementBanner::post(const QString& text, AnnouncementPriority priority) {
    hide();
    text_ = text;
    priority_ = priority;
    setAccessibleName(text);
    raise();
    show();
    hideLater_->start();
}

}  // namespace qv::app
