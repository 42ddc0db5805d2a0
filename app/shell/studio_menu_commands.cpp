/*
 * Builds the studio's File, Edit and Canvas menus and keeps their actions in step with the view
 * model. install() creates every action once, and each handler calls into the view model.
 * refresh() runs on each change signal of the view model and after each view choice. It sets
 * enabled states, check marks and the titles that flip. The actions whose state depends on the
 * model are kept in fields so that refresh() can reach them.
 */
#include "app/shell/studio_menu_commands.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

#include "app/viewmodels/studio_view_model.h"

namespace qv::app {
namespace {

// Each helper combines modifier flags with a key code into one shortcut.
QKeySequence ctrl(int key) { return QKeySequence(Qt::CTRL | key); }
QKeySequence ctrlShift(int key) { return QKeySequence(Qt::CTRL | Qt::SHIFT | key); }
QKeySequence ctrlAlt(int key) { return QKeySequence(Qt::CTRL | Qt::ALT | key); }

// The help text names the Ctrl form of the shortcut beside the title.
void setTitle(QAction& action, const QString& title) {
    action.setText(title);
    // An action without a shortcut keeps Qt's default tooltip, the plain text.
    if (action.shortcut().isEmpty())
        return;
    action.setToolTip(title + QStringLiteral(" (") + action.shortcut().toString(QKeySequence::NativeText) +
                      QStringLiteral(")"));
    action.setStatusTip(action.toolTip());
}

// Runs a text field's own editing command (cut, copy, paste, selectAll) on the focused widget;
// widgets without one are left alone.
void sendToFocusedField(const char* command) {
    // invokeMethod looks the slot up by name, so a focused widget without a slot of that name does
    // nothing.
    if (QWidget* focused = QApplication::focusWidget())
        QMetaObject::invokeMethod(focused, command);
}

}  // namespace

StudioMenuCommands::StudioMenuCommands(StudioViewModel& vm, std::function<void()> bringWindowForward,
                                       QObject* parent)
    : QObject(parent), vm_(vm), bringWindowForward_(std::move(bringWindowForward)) {
    // This connection exists before install(), which is why refresh() checks for the menus first.
    connect(&vm_, &StudioViewModel::changed, this, &StudioMenuCommands::refresh);
}

QAction* StudioMenuCommands::add(QMenu& menu, const QString& title, const QKeySequence& shortcut,
                                 std::function<void()> run) {
    QAction* action = menu.addAction(title);
    // The shortcut is set before setTitle() so that the tooltip can name it.
    action->setShortcut(shortcut);
    setTitle(*action, title);
    connect(action, &QAction::triggered, this, [run = std::move(run)] { run(); });
    return action;
}

QAction* StudioMenuCommands::addWindowFirst(QMenu& menu, const QString& title, const QKeySequence& shortcut,
                                            std::function<void()> run) {
    // The window comes forward before the command runs, so a dialog the command opens appears over
    // it.
    return add(menu, title, shortcut, [this, run = std::move(run)] {
        bringWindowForward_();
        run();
    });
}

QAction* StudioMenuCommands::addViewToggle(QMenu& menu, const QString& title, const QKeySequence& shortcut,
                                           CanvasDisplayMode mode) {
    QAction* toggle = add(menu, title, shortcut, [this, mode] { chooseView(mode); });
    toggle->setCheckable(true);
    // views_ must already exist; install() creates the group before any toggle.
    views_->addAction(toggle);
    // Kept with its mode so that refresh() can check the one matching the view model.
    viewToggles_.emplace_back(toggle, mode);
    return toggle;
}

// Choosing the view already shown changes nothing; another view moves the check mark to it, and
// the code view also makes its text afresh.
void StudioMenuCommands::chooseView(CanvasDisplayMode mode) {
    if (vm_.canvasMode() != mode) {
        vm_.setCanvasMode(mode);
        if (mode == CanvasDisplayMode::code)
            vm_.refreshCodePreview();
    }
    // Refreshing even when nothing changed puts the check mark back on the model's mode. This
    // matters because an exclusive group can leave a clicked action checked that the model did not
    // accept.
    refresh();
}

void StudioMenuCommands::install(QMenuBar& bar) {
    file_ = bar.addMenu(QStringLiteral("&File"));
    edit_ = bar.addMenu(QStringLiteral("&Edit"));
    canvas_ = bar.addMenu(QStringLiteral("&Canvas"));
    for (QMenu* menu : {file_, edit_, canvas_}) menu->setToolTipsVisible(true);

    addWindowFirst(*file_, QStringLiteral("Open Image or Folder\u2026"), ctrl(Qt::Key_O), [this] { vm_.openFilesDialog(); });
    addWindowFirst(*file_, QStringLiteral("Open Batch Folder\u2026"), ctrlShift(Qt::Key_O), [this] { vm_.openFolderDialog(); });
    addWindowFirst(*file_, QStringLiteral("Capture Screen\u2026"), ctrlAlt(Qt::Key_4), [this] { vm_.captureScreenRegion(); });
    file_->addSeparator();
    // Each action pushed onto needCandidateSVG_ is enabled only while the model has an exportable
    // SVG.
    needCandidateSVG_.push_back(add(*file_, QStringLiteral("Save SVG\u2026"), ctrl(Qt::Key_S), [this] { vm_.saveSVGFile(); }));
    needCandidateSVG_.push_back(add(*file_, QStringLiteral("Export DXF (Laser/CAD)\u2026"), {}, [this] { vm_.saveDXFFile(); }));
    needCandidateSVG_.push_back(
        add(*file_, QStringLiteral("Export Color Separations (.zip)\u2026"), {}, [this] { vm_.saveSeparationsZIP(); }));
    file_->addSeparator();
    QAction* quit = add(*file_, QStringLiteral("Quit"), ctrl(Qt::Key_Q), [] { QCoreApplication::quit(); });
    // The role lets the platform move the action into its application menu.
    quit->setMenuRole(QAction::QuitRole);

    add(*edit_, QStringLiteral("Undo"), ctrl(Qt::Key_Z), [this] { vm_.undoActiveEdits(); });
    add(*edit_, QStringLiteral("Redo"), ctrlShift(Qt::Key_Z), [this] { vm_.redoActiveEdits(); });
    edit_->addSeparator();
    // The plain editing commands act on the focused text field rather than on the view model; the
    // Shift forms below act on images.
    add(*edit_, QStringLiteral("Cut"), ctrl(Qt::Key_X), [] { sendToFocusedField("cut"); });
    add(*edit_, QStringLiteral("Copy"), ctrl(Qt::Key_C), [] { sendToFocusedField("copy"); });
    add(*edit_, QStringLiteral("Paste"), ctrl(Qt::Key_V), [] { sendToFocusedField("paste"); });
    add(*edit_, QStringLiteral("Select All"), ctrl(Qt::Key_A), [] { sendToFocusedField("selectAll"); });
    edit_->addSeparator();
    addWindowFirst(*edit_, QStringLiteral("Paste Image to Trace"), ctrlShift(Qt::Key_V), [this] { vm_.pasteFromClipboard(); });
    needCandidateSVG_.push_back(
        add(*edit_, QStringLiteral("Copy for Figma"), ctrlShift(Qt::Key_C), [this] { vm_.copyForFigma(); }));
    edit_->addSeparator();
    QAction* settings = add(*edit_, QStringLiteral("Settings\u2026"), ctrl(Qt::Key_Comma),
                            [this] { vm_.openSettings(vm_.settingsTab()); });
    settings->setMenuRole(QAction::PreferencesRole);

    views_ = new QActionGroup(this);
    // Exclusive means at most one view toggle is checked at a time.
    views_->setExclusionPolicy(QActionGroup::ExclusionPolicy::Exclusive);
    addViewToggle(*canvas_, QStringLiteral("Vector View"), ctrl(Qt::Key_1), CanvasDisplayMode::vector);
    addViewToggle(*canvas_, QStringLiteral("Split Wipe View"), ctrl(Qt::Key_2), CanvasDisplayMode::split);
    addViewToggle(*canvas_, QStringLiteral("4\u00d7 Diff Heatmap"), ctrl(Qt::Key_3), CanvasDisplayMode::diff);
    addViewToggle(*canvas_, QStringLiteral("Code View"), ctrl(Qt::Key_4), CanvasDisplayMode::code);
    canvas_->addSeparator();
    // The title set here is replaced in refresh() by "Show Inspector" while the inspector is
    // hidden.
    inspector_ = add(*canvas_, QStringLiteral("Hide Inspector"), ctrlAlt(Qt::Key_I),
                     [this] { vm_.setShowInspector(!vm_.showInspector()); });
    add(*canvas_, QStringLiteral("Cycle Canvas Backdrop"), ctrl(Qt::Key_B), [this] { vm_.cycleCanvasBackdrop(); });
    // Traces again with the mode now selected, not the one the session was first traced with.
    retrace_ = add(*canvas_, QStringLiteral("Re-trace Current Image"), ctrl(Qt::Key_R),
                   [this] { vm_.retraceCurrentSession(vm_.selectedMode()); });
    region_ = add(*canvas_, QStringLiteral("Region Re-trace Tool"), ctrlShift(Qt::Key_R),
                  [this] { vm_.setRegionSelectMode(!vm_.regionSelectMode()); });
    canvas_->addSeparator();
    QAction* zoomIn = add(*canvas_, QStringLiteral("Zoom In"), ctrl(Qt::Key_Equal), [this] { vm_.zoomIn(); });
    // Ctrl++ too, the desktop's usual zoom key.
    zoomIn->setShortcuts({ctrl(Qt::Key_Equal), ctrl(Qt::Key_Plus)});
    add(*canvas_, QStringLiteral("Zoom Out"), ctrl(Qt::Key_Minus), [this] { vm_.zoomOut(); });
    add(*canvas_, QStringLiteral("Zoom to Fit"), ctrl(Qt::Key_0), [this] { vm_.zoomFit(); });
    // Brings enabled states, check marks and titles in line with the model as it stands at install
    // time.
    refresh();
}

void StudioMenuCommands::refresh() {
    // Until install() has run, the action fields are null.
    if (canvas_ == nullptr)
        return;
    const bool candidateSVG = vm_.hasExportableSVG();
    for (QAction* action : needCandidateSVG_) action->setEnabled(candidateSVG);
    for (const auto& [toggle, mode] : viewToggles_) toggle->setChecked(vm_.canvasMode() == mode);
    setTitle(*inspector_, vm_.showInspector() ? QStringLiteral("Hide Inspector") : QStringLiteral("Show Inspector"));
    // Re-tracing needs a selected session and no trace running.
    retrace_->setEnabled(vm_.selectedSession() != nullptr && !vm_.isRunning());
    setTitle(*region_, vm_.regionSelectMode() ? QStringLiteral("Exit Region Re-trace Tool")
                                              : QStringLiteral("Region Re-trace Tool"));
    // The region tool needs an SVG on show, and neither a full trace nor a region re-trace
    // running.
    region_->setEnabled(vm_.displayedSVGText().has_value() && !vm_.isRunning() && !vm_.isRetracingRegion());
}

}  // namespace qv::app
