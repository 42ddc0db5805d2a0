/*
 * Owns the studio's windows, menus and tray and turns window events into the view model's life.
 * The constructor builds the menus and tray before the main window, because making the main window
 * installs the menus into its bar. An event filter on the main window wires the studio on each
 * showing the application itself causes. It also quits on close when no tray exists. Files reach
 * the view model through a queued handler that holds them until that first wiring.
 */
#include "app/shell/studio_shell.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include "app/shell/studio_menu_commands.h"
#include "app/shell/studio_tray.h"
#include "app/viewmodels/studio_view_model.h"
#include "app/shell/studio_icon.h"

namespace qv::app {
namespace {

constexpr int kMainWindowWidth = 1320;
constexpr int kMainWindowHeight = 800;
// The window icon's size in pixels: the largest a task switcher draws.
constexpr int kWindowIconSize = 256;

QIcon studioWindowIcon() { return QIcon(QPixmap::fromImage(studioIconImage(kWindowIconSize))); }

}  // namespace

StudioShell::StudioShell(StudioViewModel& vm, StudioWindowParts parts, bool withTray, QObject* parent)
    : QObject(parent), vm_(vm), parts_(std::move(parts)) {
    QApplication::setWindowIcon(studioWindowIcon());
    // The tray keeps the studio running with its window closed; without one the last window's
    // close quits (see eventFilter), and the settings window alone never keeps it alive.
    QApplication::setQuitOnLastWindowClosed(false);
    settingsWindow_ = parts_.makeSettingsWindow(vm_);
    // The destructor clears this handler, so the view model never calls into a destroyed shell.
    vm_.setOpenSettingsHandler([this] { showSettings(); });
    menus_ = std::make_unique<StudioMenuCommands>(vm_, [this] { openMainWindow(); });
    if (withTray)
        tray_ = std::make_unique<StudioTray>(vm_, [this] { openMainWindow(); }, [this] { showSettings(); });
    makeMainWindow();
}

StudioShell::~StudioShell() {
    vm_.setOpenSettingsHandler({});
    // The pointer is cleared here because the unique_ptr members destroy the window only after
    // this body runs.
    vm_.setMainWindow(nullptr);
}

void StudioShell::makeMainWindow() {
    // Made again by openMainWindow whenever mainWindow_ is empty, with the title, size, menus and
    // filter set anew each time.
    mainWindow_ = parts_.makeMainWindow(vm_);
    mainWindow_->setWindowTitle(QStringLiteral("Quorvel"));
    mainWindow_->resize(kMainWindowWidth, kMainWindowHeight);
    menus_->install(*mainWindow_->menuBar());
    mainWindow_->installEventFilter(this);
    vm_.setMainWindow(mainWindow_.get());
}

void StudioShell::openMainWindow() {
    if (!mainWindow_)
        makeMainWindow();
    // show() alone would leave a minimized window minimized; showNormal() restores it.
    if (mainWindow_->isMinimized())
        mainWindow_->showNormal();
    else
        mainWindow_->show();
    mainWindow_->raise();
    mainWindow_->activateWindow();
}

void StudioShell::openFiles(const std::vector<std::filesystem::path>& files) {
    // The files are copied into the lambda; with this as context, the call is dropped if the shell
    // is gone first.
    QTimer::singleShot(0, this, [this, files] { handleOpenedFiles(files); });
}

void StudioShell::handleOpenedFiles(const std::vector<std::filesystem::path>& files) {
    if (!wired_) {
        // Appended in arrival order, duplicates kept.
        pendingFiles_.insert(pendingFiles_.end(), files.begin(), files.end());
        return;
    }
    openMainWindow();
    if (!files.empty())
        vm_.enqueueFiles(files);
}

void StudioShell::mainWindowShown() {
    wired_ = true;
    vm_.startup();
    if (pendingFiles_.empty())
        return;
    // Exchanging empties the buffer, so a later showing enqueues nothing twice.
    const std::vector<std::filesystem::path> taken = std::exchange(pendingFiles_, {});
    vm_.enqueueFiles(taken);
}

void StudioShell::showSettings() {
    parts_.presentSettingsWindow(*settingsWindow_);
}

bool StudioShell::eventFilter(QObject* watched, QEvent* event) {
    if (watched == mainWindow_.get()) {
        // Spontaneous shows come from the window system, not from show() here, and do not rewire.
        if (event->type() == QEvent::Show && !event->spontaneous())
            mainWindowShown();
        else if (event->type() == QEvent::Close && !tray_)
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
    }
    // The base result does not consume the event, so the window still closes normally.
    return QObject::eventFilter(watched, event);
}

}  // namespace qv::app
