#pragma once
// The studio's windows and their life: one main window (made by the given factory, given the
// studio's menus), a settings window, and the tray menu where the desktop has a tray.
//
// Every showing of the main window wires the studio: the view model's startup() (which starts
// the engine unless it runs) and then the files opened before, each enqueued once. Files opened
// later bring the window forward and are enqueued at once. Closing the main window hides it
// while a tray can bring it back; without a tray it quits the studio.

#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

#include <QObject>

class QMainWindow;
class QWidget;

namespace qv::app {

class StudioViewModel;
class StudioMenuCommands;
class StudioTray;

struct StudioWindowParts {
    std::function<std::unique_ptr<QMainWindow>(StudioViewModel&)> makeMainWindow;
    std::function<std::unique_ptr<QWidget>(StudioViewModel&)> makeSettingsWindow;
    // Shows the settings window made above, on the tab the view model names, and raises it.
    std::function<void(QWidget&)> presentSettingsWindow;
};

class StudioShell : public QObject {
    Q_OBJECT

  public:
    StudioShell(StudioViewModel& vm, StudioWindowParts parts, bool withTray, QObject* parent = nullptr);
    ~StudioShell() override;

    // Shows the main window (made again when needed), raises and activates it.
    void openMainWindow();

    // Files handed to the studio (its command line, a second start): handled on the next turn of
    // the event loop. Before the main window was first shown they wait for it; afterwards the
    // window is brought forward and the files enqueued (none: only brought forward).
    void openFiles(const std::vector<std::filesystem::path>& files);

    QMainWindow* mainWindow() const { return mainWindow_.get(); }
    QWidget* settingsWindow() const { return settingsWindow_.get(); }
    StudioTray* tray() const { return tray_.get(); }
    // Whether a showing of the main window has wired the studio.
    bool isWired() const { return wired_; }
    const std::vector<std::filesystem::path>& pendingFiles() const { return pendingFiles_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void makeMainWindow();
    void mainWindowShown();
    void handleOpenedFiles(const std::vector<std::filesystem::path>& files);
    void showSettings();

    StudioViewModel& vm_;
    StudioWindowParts parts_;
    std::unique_ptr<QMainWindow> mainWindow_;
    std::unique_ptr<QWidget> settingsWindow_;
    std::unique_ptr<StudioMenuCommands> menus_;
    std::unique_ptr<StudioTray> tray_;
    bool wired_ = false;
    std::vector<std::filesystem::path> pendingFiles_;
};

}  // namespace qv::app
