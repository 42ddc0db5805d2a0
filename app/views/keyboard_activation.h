#pragma once
// Enter and Return on a focused control outside a dialog: Qt presses a push button with them only
// inside dialogs, so the studio's panels and windows pass them on to here. A button is pressed, a
// combo box opens its list; false when the focused widget is neither (or is disabled).

class QWidget;

namespace qv::app {

bool activateFocusedControl(QWidget* focused);

}  // namespace qv::app
