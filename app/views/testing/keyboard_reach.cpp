/*
 * Collects the widgets Tab should stop at, presses Tab from the first of them until focus lands on
 * a widget already visited, and checks controls against the widgets that round visited. An
 * exclusive button group counts as one stop both when collecting and when checking, so a picker
 * reached through any of its segments counts as reached.
 */
#include "app/views/testing/keyboard_reach.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QButtonGroup>
#include <QTest>

namespace qv::app::testing {
namespace {

// No window of the studio has this many stops; a round that goes on is a focus loop.
constexpr int kMostTabPresses = 400;

// True for an unchecked button of an exclusive group that already has a checked one; while no
// segment is checked, every segment stays a stop.
bool isOtherSegment(const QWidget* widget) {
    const auto* segment = qobject_cast<const QAbstractButton*>(widget);
    return segment && segment->group() && segment->group()->exclusive() && !segment->isChecked() &&
           segment->group()->checkedButton();
}

}  // namespace

std::vector<QWidget*> tabStopControls(const QWidget* root) {
    std::vector<QWidget*> controls;
    // A widget whose parent is a scroll area is left out, so the area itself is the stop.
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus) &&
            widget->focusProxy() == nullptr && !isOtherSegment(widget) &&
            !qobject_cast<QAbstractScrollArea*>(widget->parentWidget()))
            controls.push_back(widget);
    return controls;
}

std::set<QWidget*> tabRound(const std::vector<QWidget*>& controls) {
    std::set<QWidget*> visited;
    if (controls.empty())
        return visited;
    controls.front()->setFocus(Qt::TabFocusReason);
    for (int press = 0; press < kMostTabPresses; ++press) {
        QWidget* focused = QApplication::focusWidget();
        // A repeat ends the round: focus came back around, or Tab left it where it was.
        if (focused == nullptr || !visited.insert(focused).second)
            break;
        QTest::keyClick(focused, Qt::Key_Tab);
    }
    return visited;
}

bool reachedByTab(QWidget* control, const std::set<QWidget*>& visited) {
    if (visited.count(control))
        return true;
    const auto* segment = qobject_cast<QAbstractButton*>(control);
    if (!segment || !segment->group())
        return false;
    for (QAbstractButton* other : segment->group()->buttons())
        if (visited.count(other))
            return true;
    return false;
}

}  // namespace qv::app::testing
