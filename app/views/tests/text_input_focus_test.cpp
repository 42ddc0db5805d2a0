/*
 * Checks which widgets count as editing their own text, including a read-only plain text view and
 * only the editable combo box, and that prefersReducedMotion follows Qt's general UI effect flag.
 */
#include "app/views/text_input_focus.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "app/views/reduced_motion.h"

namespace qv::app {
namespace {

TEST(TextInputFocus, WidgetsThatEditTextThemselves) {
    QLineEdit line;
    QTextEdit rich;
    QPlainTextEdit readOnly;
    readOnly.setReadOnly(true);  // still takes its own selection keys
    QSpinBox spin;
    QComboBox editable;
    editable.setEditable(true);
    for (QWidget* widget : std::initializer_list<QWidget*>{&line, &rich, &readOnly, &spin, &editable})
        EXPECT_TRUE(editsTextItself(widget)) << widget->metaObject()->className();

    QPushButton button;
    QComboBox fixed;
    EXPECT_FALSE(editsTextItself(&button));
    EXPECT_FALSE(editsTextItself(&fixed));
    // A null widget is answered false.
    EXPECT_FALSE(editsTextItself(nullptr));
}

TEST(ReducedMotion, FollowsTheDesktopsInterfaceEffects) {
    // The effect flags are application-wide, so their current values are saved here and restored
    // at the end.
    const bool general = QApplication::isEffectEnabled(Qt::UI_General);
    const bool menus = QApplication::isEffectEnabled(Qt::UI_AnimateMenu);
    QApplication::setEffectEnabled(Qt::UI_General, true);
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, true);
    EXPECT_FALSE(prefersReducedMotion());
    // Turning off only the general effects, with menu animation still on, is enough to prefer
    // reduced motion.
    QApplication::setEffectEnabled(Qt::UI_General, false);
    EXPECT_TRUE(prefersReducedMotion());
    QApplication::setEffectEnabled(Qt::UI_General, general);
    QApplication::setEffectEnabled(Qt::UI_AnimateMenu, menus);
}

}  // namespace
}  // namespace qv::app
