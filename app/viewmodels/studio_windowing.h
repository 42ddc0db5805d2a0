#pragma once
// What the view model needs to know of the windows: whether a focused text editor takes Undo and
// Redo itself, which window is active, and whether the desktop is in its dark appearance. The
// widgets' implementation lives with the views; tests use
// app/viewmodels/testing/fake_studio_windowing.h.

class QObject;

namespace qv::app {

enum class EditCommand { undo, redo };

class StudioWindowing {
  public:
    virtual ~StudioWindowing() = default;

    // When the widget with the keyboard focus edits text of its own (a line edit, a text edit, an
    // editable combo box, a spin box), runs the command on it and returns true; otherwise false.
    virtual bool sendToFocusedTextEditor(EditCommand command) = 0;

    // The window that has the keyboard focus; none while another application is active.
    virtual QObject* activeWindow() const = 0;

    // Whether the application draws in a dark appearance.
    virtual bool prefersDarkAppearance() const = 0;
};

}  // namespace qv::app
