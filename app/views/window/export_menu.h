#pragma once
// The toolbar's export menu: its eight entries in order, what each calls on the view model, and
// when the menu and each entry can act. Saving, exporting and copying act on the selected
// candidate's SVG, never on the partial SVG a running trace streams.

#include <array>
#include <functional>

#include <QString>

class QMenu;
class QWidget;

namespace qv::app {

class StudioViewModel;

struct ExportMenuEntry {
    QString title;
    // A divider stands before the entry.
    bool dividerBefore = false;
    std::function<void(StudioViewModel&)> run;
};

// "Save SVG…" to "Batch Export All SVGs…".
const std::array<ExportMenuEntry, 8>& exportMenuEntries();

// At least one session of the history holds a result.
bool hasAnyCompletedSession(const StudioViewModel& vm);

struct ExportMenuState {
    bool menuEnabled = false;
    std::array<bool, 8> entryEnabled{};
};
ExportMenuState exportMenuState(const StudioViewModel& vm);

// The menu, its actions' enabled states refreshed from the view model each time it opens.
QMenu* makeExportMenu(StudioViewModel& vm, QWidget* parent);
// Sets the actions' enabled states of a menu made by makeExportMenu.
void refreshExportMenu(QMenu& menu, const StudioViewModel& vm);

}  // namespace qv::app
