#include "app/views/reduced_motion.h"

#include <QApplication>

namespace qv::app {

bool prefersReducedMotion() {
    return !QApplication::isEffectEnabled(Qt::UI_General) || !QApplication::isEffectEnabled(Qt::UI_AnimateMenu);
}

}  // namespace qv::app
