#pragma once
// Windows as a view-model test sets them: whether a focused text editor takes Undo and Redo (each
// command it took is recorded), which window is active, and the desktop's appearance.

#include <vector>

#include "app/viewmodels/studio_windowing.h"

namespace qv::app::testing {

class FakeStudioWindowing final : public StudioWindowing {
  public:
    bool textEditorFocused = false;
    QObject* active = nullptr;
    bool darkAppearance = false;
    std::vector<EditCommand> editorCommands;

    bool sendToFocusedTextEditor(EditCommand command) override {
        if (!textEditorFocused)
            return false;
        editorCommands.push_back(command);
        return true;
    }
    QObject* activeWindow() const override { return active; }
    bool prefersDarkAppearance() const override { return darkAppearance; }
};

}  // namespace qv::app::testing
