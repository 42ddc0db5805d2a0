#pragma once
// Whether a widget edits text of its own: a line edit, a text edit or plain text view (read-only
// ones too, which take their own selection keys), a spin box or an editable combo box. Keyboard
// shortcuts of plain letters and Escape leave such a widget alone, and so does Undo of the
// studio's own edits.

class QWidget;

namespace qv::app {

bool editsTextItself(const QWidget* widget);

}  // namespace qv::app
