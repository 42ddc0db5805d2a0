/*
 * Searches every widget of the application rather than one window, so popups and dialogs count,
 * and returns the first visible match found.
 */
#include "app/views/testing/visible_widgets.h"

#include <algorithm>

#include <QApplication>
#include <QLabel>
#include <QTest>

namespace qv::app::testing {

QWidget* visibleWidgetNamed(const QString& accessibleName) {
    for (QWidget* widget : QApplication::allWidgets())
        if (widget->isVisible() && widget->accessibleName() == accessibleName)
            return widget;
    return nullptr;
}

std::vector<std::string> visibleLabelTexts() {
    std::vector<std::string> texts;
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->isVisible())
            texts.push_back(label->text().toStdString());
    return texts;
}

bool showsLabelText(const std::string& text) {
    const std::vector<std::string> texts = visibleLabelTexts();
    // Whole-text equality: a label whose text only contains the wanted text does not count.
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

QLabel* visibleLabelStartingWith(const QString& prefix) {
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* label = qobject_cast<QLabel*>(widget); label && label->isVisible() && label->text().startsWith(prefix))
            return label;
    return nullptr;
}

void clickCentre(QWidget* widget) {
    QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    // Runs the events the click queued, so its handlers have run before the caller checks what
    // they changed.
    QCoreApplication::processEvents();
}

}  // namespace qv::app::testing
