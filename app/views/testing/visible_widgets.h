#pragma once
// Finding what a widget test's windows show: a visible widget by its accessible name, the texts of
// the visible labels, and a press at a widget's centre.

#include <string>
#include <vector>

#include <QAbstractButton>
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

// The same lookups for a test fixture to take on as its own.
class VisibleWidgetQueries {
  protected:
    // The visible widget (of the window, its popups or dialogs) with the accessible name.
    QWidget* named(const QString& accessibleName) const { return visibleWidgetNamed(accessibleName); }
    template <class T>
    T* named(const QString& accessibleName) const {
        return qobject_cast<T*>(named(accessibleName));
    }
    QAbstractButton* button(const QString& accessibleName) const { return named<QAbstractButton>(accessibleName); }
    // Whether a visible widget has the accessible name.
    bool shows(const QString& accessibleName) const { return named(accessibleName) != nullptr; }
    // The texts of the visible labels, in no particular order.
    std::vector<std::string> labelTexts() const { return visibleLabelTexts(); }
    bool showsText(const std::string& text) const { return showsLabelText(text); }
    // The visible label whose text starts with `prefix`; null when none.
    QLabel* labelStartingWith(const std::string& prefix) const {
        return visibleLabelStartingWith(QString::fromStdString(prefix));
    }
};

}  // namespace qv::app::testing
