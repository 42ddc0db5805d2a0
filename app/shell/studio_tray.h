#pragma once
// The tray menu, where the desktop has a tray: the engine's line, the quickest ways to feed the
// studio, the studio and its settings brought forward, an engine restart and Quit. The icon is
// the brand mark drawn in the panel's text colour, redrawn when the desktop's palette changes.

#include <functional>

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

class QAction;

namespace qv::app {

class StudioViewModel;

class StudioTray : public QObject {
    Q_OBJECT

  public:
    // `bringWindowForward` shows and raises the main window; `showSettings` the settings window.
    StudioTray(StudioViewModel& vm, std::function<void()> bringWindowForward, std::function<void()> showSettings,
               QObject* parent = nullptr);

    // The menu the tray shows, for tests and for desktops that ask for it.
    QMenu& menu() { return menu_; }
    QSystemTrayIcon& icon() { return icon_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void refresh();
    void redrawIcon();

    StudioViewModel& vm_;
    QMenu menu_;
    QSystemTrayIcon icon_;
    QAction* summary_ = nullptr;
};

}  // namespace qv::app
