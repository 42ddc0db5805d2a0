/*
 * Picks status colours for the four appearances and posts screen-reader announcements. The
 * appearance comes from the palette, where a window darker than its text means dark, plus a
 * high-contrast flag from the desktop settings or GTK_THEME. Each text colour maps an Appearance
 * to one entry of a four-variant table, while each fill reuses the light or dark text colour at a
 * low alpha. announce trims the text, finds a window, posts an AnnouncementBanner there and then
 * tells the optional recorder, which setRecorder installs.
 */
#include "app/views/accessibility_theme.h"

#include <QApplication>
#include <QPalette>
#include <QWidget>

#include "app/views/announcement_banner.h"
#include "app/views/desktop_settings.h"

namespace qv::app {
namespace {

struct Variants {
    QColor light, dark, highContrastLight, highContrastDark;
};

// Light is reached after the switch, so the light variant is also what any value outside the four
// enumerators gets.
QColor pick(const Variants& v, Appearance appearance) {
    switch (appearance) {
        case Appearance::highContrastDark: return v.highContrastDark;
        case Appearance::dark: return v.dark;
        case Appearance::highContrastLight: return v.highContrastLight;
        case Appearance::light: break;
    }
    return v.light;
}

// Fills have no high-contrast variants: high-contrast dark takes the dark fill, high-contrast
// light the light one.
QColor pickFill(const QColor& light, const QColor& dark, Appearance appearance) {
    return appearance == Appearance::dark || appearance == Appearance::highContrastDark ? dark : light;
}

// Components run from 0 to 1, as QColor::fromRgbF takes them; alpha defaults to opaque.
QColor rgb(double r, double g, double b, double a = 1.0) {
    return QColor::fromRgbF(static_cast<float>(r), static_cast<float>(g), static_cast<float>(b),
                            static_cast<float>(a));
}

// Fills are the text colour's light or dark value, lighter on light backgrounds.
constexpr double kLightFillAlpha = 0.12;
constexpr double kDarkFillAlpha = 0.18;

// Each table holds light, dark, high-contrast light and high-contrast dark, in the struct's field
// order.
const Variants kWarningText{rgb(0.604, 0.302, 0.0), rgb(1.0, 0.702, 0.251), rgb(0.478, 0.231, 0.0),
                            rgb(1.0, 0.78, 0.4)};
const Variants kSuccessText{rgb(0.071, 0.42, 0.196), rgb(0.298, 0.851, 0.392), rgb(0.047, 0.322, 0.145),
                            rgb(0.416, 0.91, 0.494)};
const Variants kErrorText{rgb(0.706, 0.114, 0.114), rgb(1.0, 0.412, 0.38), rgb(0.561, 0.067, 0.067),
                          rgb(1.0, 0.541, 0.502)};
const Variants kStageBackdrop{rgb(0.945, 0.953, 0.968), rgb(0.105, 0.11, 0.125), rgb(1.0, 1.0, 1.0),
                              rgb(0.04, 0.043, 0.05)};

QColor withAlpha(QColor colour, double alpha) {
    colour.setAlphaF(static_cast<float>(alpha));
    return colour;
}

// For example, the warning fill in dark is the dark warning text at 0.18 alpha, and in
// high-contrast light it is the light warning text at 0.12 alpha.
QColor fillOf(const Variants& text, Appearance appearance) {
    return pickFill(withAlpha(text.light, kLightFillAlpha), withAlpha(text.dark, kDarkFillAlpha), appearance);
}

std::function<void(const AccessibleAnnouncer::Announcement&)>& recorder() {
    // A function-local static exists from first use, whatever the order of static initialisation;
    // it is empty until setRecorder fills it.
    static std::function<void(const AccessibleAnnouncer::Announcement&)> installed;
    return installed;
}

// The window an announcement is posted in: the active one, else a shown top-level window of the
// studio (another application is active); none while no window shows.
QWidget* announcingWindow() {
    if (QWidget* active = QApplication::activeWindow())
        return active;
    // Returns the first shown, unminimised top-level widget in the order Qt lists them.
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->isWindow() && !window->isMinimized())
            return window;
    return nullptr;
}

}  // namespace

Appearance appearanceOf(const QPalette& palette, bool highContrast) {
    // Equal lightness of window and text counts as light.
    const bool dark = palette.color(QPalette::Window).lightness() < palette.color(QPalette::WindowText).lightness();
    if (highContrast)
        return dark ? Appearance::highContrastDark : Appearance::highContrastLight;
    return dark ? Appearance::dark : Appearance::light;
}

Appearance currentAppearance() {
    // Without a QApplication, for instance under a bare QCoreApplication, no palette is read.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return Appearance::light;
    const bool highContrast =
        DesktopSettings::highContrast().value_or(false) ||
        qEnvironmentVariable("GTK_THEME").contains(QLatin1String("HighContrast"), Qt::CaseInsensitive);
    return appearanceOf(QApplication::palette(), highContrast);
}

namespace WCAGStatusColors {

QColor warningText(Appearance appearance) { return pick(kWarningText, appearance); }
QColor successText(Appearance appearance) { return pick(kSuccessText, appearance); }
QColor errorText(Appearance appearance) { return pick(kErrorText, appearance); }
QColor stageBackdrop(Appearance appearance) { return pick(kStageBackdrop, appearance); }
QColor warningFill(Appearance appearance) { return fillOf(kWarningText, appearance); }
QColor successFill(Appearance appearance) { return fillOf(kSuccessText, appearance); }
QColor errorFill(Appearance appearance) { return fillOf(kErrorText, appearance); }
// Black at 0.34 alpha, fixed across appearances.
QColor selectedBadgeFill() { return rgb(0, 0, 0, 0.34); }

}  // namespace WCAGStatusColors

namespace AccessibleAnnouncer {

void announce(const QString& message, AnnouncementPriority priority) {
    const QString text = message.trimmed();
    if (text.isEmpty())
        return;
    auto* application = qobject_cast<QApplication*>(QCoreApplication::instance());
    // Announcements are also dropped while the application starts up or closes down, so no banner
    // is made on a window being torn down.
    if (application == nullptr || QCoreApplication::startingUp() || QCoreApplication::closingDown())
        return;
    QWidget* window = announcingWindow();
    if (window != nullptr)
        AnnouncementBanner::post(*window, text, priority);
    // When no window shows, the recorder still hears the announcement, with the application as its
    // target.
    QObject* target = window != nullptr ? static_cast<QObject*>(window) : application;
    if (recorder())
        recorder()(Announcement{text, static_cast<int>(priority), target});
}

void setRecorder(std::function<void(const Announcement&)> installed) {
    recorder() = std::move(installed);
}

}  // namespace AccessibleAnnouncer

}  // namespace qv::app
