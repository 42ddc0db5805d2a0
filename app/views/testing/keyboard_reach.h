#pragma once
// Whether the keyboard reaches a window's controls: the controls Tab should stop at, one round of
// Tab through them, and whether a control was reached. A segmented picker (an exclusive group of
// buttons) is one control: Tab stops at one of its segments, the arrow keys choose among the others.

#include <set>
#include <vector>

class QWidget;

namespace qv::app::testing {

// The visible, enabled widgets under `root` that take focus by Tab, without scroll areas'
// viewports and with one segment (the chosen one) of each picker.
std::vector<QWidget*> tabStopControls(const QWidget* root);
// The widgets Tab visits from the first control around the window once.
std::set<QWidget*> tabRound(const std::vector<QWidget*>& controls);
// The control, or another segment of its picker, was visited.
bool reachedByTab(QWidget* control, const std::set<QWidget*>& visited);

}  // namespace qv::app::testing
