#pragma once
// What a screen reader is told a status message through: an accessible object of role
// Notification (Alert for the most urgent priority) whose name is the message and which becomes
// showing as it is posted. Qt's bridge to the Linux accessibility bus passes on an object
// becoming showing, where it drops a bare alert event, and screen readers present a notification
// or alert that appears.
//
// Each message gets a banner of its own, a one-pixel child of its window that paints nothing:
// assistive tools keep what they learnt of an object, so a new object, rather than a renamed one,
// is what they read afresh. The banner goes again after a few seconds, or when the next message
// comes, so that a stale message is not found later.

#include <QString>
#include <QWidget>

#include "app/model/announcement_priority.h"

namespace qv::app {

class AnnouncementBanner : public QWidget {
    Q_OBJECT

  public:
    // Shows the message in a new banner of the window, taking away the one before.
    static AnnouncementBanner& post(QWidget& window, const QString& text, AnnouncementPriority priority);

    const QString& text() const { return text_; }
    AnnouncementPriority priority() const { return priority_; }

  protected:
    void paintEvent(QPaintEvent*) override {}

  private:
    AnnouncementBanner(QWidget& window, const QString& text, AnnouncementPriority priority);

    QString text_;
    AnnouncementPriority priority_;
};

}  // namespace qv::app
