#include "app/views/reduced_motion.h"

#include <QApplication>

#include "app/views/desktop_settings.h"

namespace qv::app {

// An unset desktop setting counts as false, leaving the decision to Qt's general and menu
// animation effects.
bool prefersReducedMotion() {
    if (DesktopSettings::reduceMotion().value_or(false))
        return true;
    return !QApplication::isEffectEnabled(Qt::UI_General) || !QApplication::isEffectEnabled(Qt::UI_AnimateMenu);
}

}  // namespace qv::app
