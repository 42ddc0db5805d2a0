/*
 * Routes Undo and Redo to the focused widget when it can edit text: a writable line edit, text
 * edit or plain text edit runs the command itself, an editable combo box or spin box runs it
 * through its inner line edit, and anything else returns false so the view model can act. It also
 * reports the application's active window and whether the current appearance is dark.
 */
#include "app/views/widget_windowing.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "app/views/accessibility_theme.h"

namespace qv::app {
namespace {

template <class Editor>
bool run(Editor* editor, EditCommand command) {
    // A null editor, which innerLineEdit gives for any other widget, counts as not handled.
    if (editor == nullptr)
        return false;
    command == EditCommand::undo ? editor->undo() : editor->redo();
    return true;
}

// The line edit inside a spin box or an editable combo box that has the focus itself.
QLineEdit* innerLineEdit(QWidget* focused) {
    if (auto* combo = qobject_cast<QComboBox*>(focused); combo != nullptr && combo->isEditable())
        return combo->lineEdit();
    if (qobject_cast<QAbstractSpinBox*>(focused) != nullptr)
        return focused->findChild<QLineEdit*>();
    return nullptr;
}

}  // namespace

bool WidgetWindowing::sendToFocusedTextEditor(EditCommand command) {
    QWidget* focused = QApplication::focusWidget();
    if (focused == nullptr)
        return false;
    // A read-only editor answers false without running the command, leaving it to the caller.
    if (auto* line = qobject_cast<QLineEdit*>(focused))
        return !line->isReadOnly() && run(line, command);
    if (auto* text = qobject_cast<QTextEdit*>(focused))
        return !text->isReadOnly() && run(text, command);
    if (auto* plain = qobject_cast<QPlainTextEdit*>(focused))
        return !plain->isReadOnly() && run(plain, command);
    return run(innerLineEdit(focused), command);
}

QObject* WidgetWindowing::activeWindow() const {
    return QApplication::activeWindow();
}

bool WidgetWindowing::prefersDarkAppearance() const {
    const Appearance appearance = currentAppearance();
    // High contrast dark counts as dark as well.
    return appearance == Appearance::dark || appearance == Appearance::highContrastDark;
}

}  // namespace qv::app
