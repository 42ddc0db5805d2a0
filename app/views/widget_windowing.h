#pragma once
// The view model's view of the windows on Qt widgets: a focused line edit, text edit, editable
// combo box or spin box takes Undo and Redo itself; the active window is the application's; the
// appearance is the application palette's.

#include "app/viewmodels/studio_windowing.h"

namespace qv::app {

class WidgetWindowing final : public StudioWindowing {
  public:
    bool sendToFocusedTextEditor(EditCommand command) override;
    QObject* activeWindow() const override;
    bool prefersDarkAppearance() const override;
};

}  // namespace qv::app
