/*
 * Presses an enabled focused button or opens an enabled focused combo box's list; returns false
 * for anything else, disabled ones included.
 */
#include "app/views/keyboard_activation.h"

#include <QAbstractButton>
#include <QComboBox>

namespace qv::app {

bool activateFocusedControl(QWidget* focused) {
    if (auto* button = qobject_cast<QAbstractButton*>(focused); button && button->isEnabled()) {
        button->click();
        return true;
    }
    if (auto* combo = qobject_cast<QComboBox*>(focused); combo && combo->isEnabled()) {
        combo->showPopup();
        return true;
    }
    return false;
}

}  // namespace qv::app
