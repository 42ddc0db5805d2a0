// Undo and Redo reach a focused text editor of the window rather than the view model's
// candidate, and the view model learns which window is active.

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QWidget>

#include "app/views/widget_windowing.h"

namespace qv::app {
namespace {

// Fixture: a shown, active window holding a line edit, an editable combo box, a spin box and a
// button; the layout makes them children of the window, which deletes them when it goes.
class WidgetWindowingTest : public ::testing::Test {
  protected:
    WidgetWindowingTest() {
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(line);
        layout->addWidget(combo);
        layout->addWidget(spin);
        layout->addWidget(button);
        combo->setEditable(true);
        window.show();
        // Focus only lands in the active window, so the fixture makes the window active and pumps
        // events until the application reports it as active.
        QApplication::setActiveWindow(&window);
        window.activateWindow();
        processUntil([&] { return QApplication::activeWindow() == &window; });
    }
    void focus(QWidget* widget) {
        widget->setFocus();
        // Waits for any focus widget, not necessarily this one; tests that care assert the focus
        // widget afterwards.
        processUntil([&] { return QApplication::focusWidget() != nullptr; });
    }
    // Pumps events at most 200 times, up to 10 ms each, stopping as soon as the condition holds; a
    // condition that never holds just runs out of turns and leaves the following assertion to
    // fail.
    static void processUntil(const std::function<bool()>& done) {
        for (int turn = 0; turn < 200 && !done(); ++turn)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
    }

    QWidget window;
    QLineEdit* line = new QLineEdit;
    QComboBox* combo = new QComboBox;
    QSpinBox* spin = new QSpinBox;
    QPushButton* button = new QPushButton("Export");
    WidgetWindowing windowing;
};

TEST_F(WidgetWindowingTest, AFocusedLineEditUndoesAndRedoesItsOwnTyping) {
    focus(line);
    ASSERT_EQ(QApplication::focusWidget(), line);
    line->insert("brand");
    ASSERT_TRUE(windowing.sendToFocusedTextEditor(EditCommand::undo));
    EXPECT_EQ(line->text(), "");
    ASSERT_TRUE(windowing.sendToFocusedTextEditor(EditCommand::redo));
    EXPECT_EQ(line->text(), "brand");
    EXPECT_EQ(windowing.activeWindow(), &window);
}

TEST_F(WidgetWindowingTest, EditableComboBoxesAndSpinBoxesTakeTheCommandThroughTheirLineEdit) {
    focus(combo);
    combo->lineEdit()->insert("Noto");
    EXPECT_TRUE(windowing.sendToFocusedTextEditor(EditCommand::undo));
    EXPECT_EQ(combo->currentText(), "");
    focus(spin);
    auto* digits = spin->findChild<QLineEdit*>();
    ASSERT_NE(digits, nullptr);
    // Selecting all first makes the insert replace the spin box's initial 0, so one undo must
    // bring back 0.
    digits->selectAll();
    digits->insert("42");
    EXPECT_TRUE(windowing.sendToFocusedTextEditor(EditCommand::undo));
    EXPECT_EQ(digits->text(), "0");
}

TEST_F(WidgetWindowingTest, OtherWidgetsLeaveTheCommandToTheViewModel) {
    focus(button);
    EXPECT_FALSE(windowing.sendToFocusedTextEditor(EditCommand::undo));
    // A focused read-only line edit is refused too, so the command would go to the view model
    // instead.
    line->setReadOnly(true);
    focus(line);
    EXPECT_FALSE(windowing.sendToFocusedTextEditor(EditCommand::undo));
}

}  // namespace
}  // namespace qv::app
