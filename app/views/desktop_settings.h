#pragma once
// The GNOME desktop's accessibility settings, read through GIO where the desktop installed their
// schemas (elsewhere there is nothing to read, and callers fall back to Qt's own hints).

#include <optional>

namespace qv::app::DesktopSettings {

// org.gnome.desktop.interface enable-animations, inverted: whether motion should be reduced.
std::optional<bool> reduceMotion();
// org.gnome.desktop.a11y.interface high-contrast.
std::optional<bool> highContrast();

}  // namespace qv::app::DesktopSettings
