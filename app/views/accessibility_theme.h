#pragma once
// The studio's status colours, which keep their contrast in light, dark and both high-contrast
// appearances, and the announcer that speaks short status messages through the accessibility
// service.

#include <functional>

#include <QColor>
#include <QString>

#include "app/model/announcement_priority.h"

class QObject;
class QPalette;

namespace qv::app {

enum class Appearance { light, dark, highContrastLight, highContrastDark };

// Dark when the palette's window is darker than its text; high contrast when the desktop says so
// (GNOME's high-contrast setting, or a GTK theme name that carries "HighContrast").
Appearance appearanceOf(const QPalette& palette, bool highContrast);
// The appearance of the running application; light without one.
Appearance currentAppearance();

namespace WCAGStatusColors {

// Text colours and the stage backdrop: one variant per appearance.
QColor warningText(Appearance appearance = currentAppearance());
QColor successText(Appearance appearance = currentAppearance());
QColor errorText(Appearance appearance = currentAppearance());
QColor stageBackdrop(Appearance appearance = currentAppearance());
// Tinted fills behind status text: light or dark only; high contrast uses the matching one.
QColor warningFill(Appearance appearance = currentAppearance());
QColor successFill(Appearance appearance = currentAppearance());
QColor errorFill(Appearance appearance = currentAppearance());
// The badge of a selected history row, the same in every appearance.
QColor selectedBadgeFill();

}  // namespace WCAGStatusColors

namespace AccessibleAnnouncer {

// What one announcement posted: the trimmed text, the priority's number and the object it was
// posted for (the active window, else a shown window of the studio, else the application).
struct Announcement {
    QString text;
    int priority = 0;
    QObject* target = nullptr;
};

// Posts the trimmed message through the window's announcement banner (announcement_banner.h):
// a notification, an alert for the high priority. Blank messages, and messages while no
// application is running, are dropped; without a shown window only the recorder hears it.
void announce(const QString& message, AnnouncementPriority priority);

// Sees every posted announcement; tests install one. Empty to remove.
void setRecorder(std::function<void(const Announcement&)> recorder);

}  // namespace AccessibleAnnouncer

}  // namespace qv::app
