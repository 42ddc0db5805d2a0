/*
 * Describes the export menu as a fixed table of eight entries, each a title, a divider flag and a
 * call on the view model, and works out from the view model which entries can act. makeExportMenu
 * builds one action per entry in table order and applies that state through refreshExportMenu once
 * at once and again each time the menu is about to open.
 */
#include "app/views/window/export_menu.h"

#include <algorithm>

#include <QMenu>

#include "app/viewmodels/studio_view_model.h"

namespace qv::app {

const std::array<ExportMenuEntry, 8>& exportMenuEntries() {
    // The table is built on the first call, and the same array is returned every time after.
    static const std::array<ExportMenuEntry, 8> entries{{
        {QStringLiteral("Save SVG\u2026"), false, [](StudioViewModel& vm) { vm.saveSVGFile(); }},
        {QStringLiteral("Save PNG @2x\u2026"), false, [](StudioViewModel& vm) { vm.savePNGFile(2); }},
        {QStringLiteral("Save Vector PDF\u2026"), false, [](StudioViewModel& vm) { vm.savePDFFile(); }},
        {QStringLiteral("Save DXF (Laser/CAD)\u2026"), true, [](StudioViewModel& vm) { vm.saveDXFFile(); }},
        {QStringLiteral("Save EPS (Print)\u2026"), false, [](StudioViewModel& vm) { vm.saveEPSFile(); }},
        {QStringLiteral("Save Color Separations (.zip)\u2026"), false,
         [](StudioViewModel& vm) { vm.saveSeparationsZIP(); }},
        {QStringLiteral("Save Timelapse GIF\u2026"), true,
         [](StudioViewModel& vm) { vm.saveTimelapseGIF(); }},
        {QStringLiteral("Batch Export All SVGs\u2026"), false,
         [](StudioViewModel& vm) { vm.exportAllSVGsToFolder(); }},
    }};
    return entries;
}

bool hasAnyCompletedSession(const StudioViewModel& vm) {
    const auto& sessions = vm.sessions();
    return std::any_of(sessions.begin(), sessions.end(),
                       [](const SessionItem& s) { return s.result.has_value(); });
}

ExportMenuState exportMenuState(const StudioViewModel& vm) {
    ExportMenuState state;
    const bool completed = hasAnyCompletedSession(vm);
    const SessionItem* selected = vm.selectedSession();
    state.menuEnabled = selected != nullptr || completed;
    const bool svg = vm.hasExportableSVG();
    // Entries 0 to 5, the single-file saves, need an exportable SVG; the timelapse GIF also needs
    // the selected session's result to carry a timelapse, and batch export needs only some
    // completed session.
    for (std::size_t index = 0; index < 6; ++index) state.entryEnabled[index] = svg;
    state.entryEnabled[6] = svg && selected != nullptr && selected->result && selected->result->hasTimelapse;
    state.entryEnabled[7] = completed;
    return state;
}

QMenu* makeExportMenu(StudioViewModel& vm, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->setAccessibleName(QStringLiteral("Export menu"));
    for (const ExportMenuEntry& entry : exportMenuEntries()) {
        if (entry.dividerBefore)
            menu->addSeparator();
        // The view model is captured by reference, so it must outlive the menu; the entry's call
        // is copied into the action.
        menu->addAction(entry.title, menu, [&vm, run = entry.run] { run(vm); });
    }
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu, &vm] { refreshExportMenu(*menu, vm); });
    refreshExportMenu(*menu, vm);
    return menu;
}

void refreshExportMenu(QMenu& menu, const StudioViewModel& vm) {
    const ExportMenuState state = exportMenuState(vm);
    std::size_t index = 0;
    // Separators are skipped without advancing the index, so each action keeps its table entry:
    // with dividers before DXF and the GIF the menu holds ten actions, and the last still maps to
    // entry 7.
    for (QAction* action : menu.actions())
        if (!action->isSeparator() && index < state.entryEnabled.size())
            action->setEnabled(state.entryEnabled[index++]);
}

}  // namespace qv::app
