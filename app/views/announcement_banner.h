#pragma once
// What a screen reader is told a status message through: an accessible object of role
// Notification (Alert for the most urgent priority) whose name is the message and which becomes
// showing as it is posted. Qt's bridge to the Linux accessibility bus passes on an object
// becoming showing, where it drops a bare alert event, and screen readers present a notification
// or alert that appears.
//
// The banner is a one-pixel child of its window that paints nothing; it hides again after a few
// seconds, so that a stale message is not found later.

#include <QString>
#include <QWidget>

#include "app/model/announcement_priority.h"

class QTimer;

namespace qv::app {

class AnnouncementBanner : public QWidget {
    Q_OBJECT

  public:
    // The window's banner, made on first use.
    static AnnouncementBanner& of(QWidget& window);

    // Shows the message afresh (hidden first when it still shows an earlier one).
    void post(const QString& text, AnnouncementPriority priority);

    const QString& text() const { return text_; }
    AnnouncementPriority priority() const { return priority_; }

  protected:
    void paintEvent(QPaintEvent*) override {}

  private:
    explicit AnnouncementBanner(QWidget& window);

    QString text_;
    AnnouncementPriority priority_ = AnnouncementPriority::medium;
    QTimer* hideLater_ = nullptr;
};

}  // namespace qv::app
