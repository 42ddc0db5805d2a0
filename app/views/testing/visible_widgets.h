#pragma once
// Finding what a widget test's windows show: a visible widget by its accessible name, the texts of
// the visible labels, and a press at a widget's centre.

#include <string>
#include <vector>

#include <QString>

class QLabel;
class QWidget;

namespace qv::app::testing {

// The first visible widget of the application with the accessible name; null when none.
QWidget* visibleWidgetNamed(const QString& accessibleName);
// The texts of the application's visible labels, in no particular order.
std::vector<std::string> visibleLabelTexts();
bool showsLabelText(const std::string& text);
// The first visible label whose text starts with `prefix`; null when none.
QLabel* visibleLabelStartingWith(const QString& prefix);
// A left click at the widget's centre, then the events it causes.
void clickCentre(QWidget* widget);

}  // namespace qv::app::testing
