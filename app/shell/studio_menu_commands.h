#pragma once
// The main window's menus: File, Edit and Canvas, with Ctrl shortcuts, enabled states, titles and
// check marks that follow the view model on every change it publishes.
//
// File and Edit hold what a Linux desktop keeps there as well: Quit (Ctrl+Q) at the end of File;
// Cut, Copy, Paste and Select All for text fields, and Settings… (Ctrl+,) at the end of Edit.
// The commands that add work first bring the main window forward.

#include <functional>
#include <vector>

#include <QKeySequence>
#include <QObject>
#include <QString>

class QAction;
class QActionGroup;
class QMenu;
class QMenuBar;

namespace qv::app {

class StudioViewModel;
enum class CanvasDisplayMode;

class StudioMenuCommands : public QObject {
    Q_OBJECT

  public:
    // `bringWindowForward` shows the main window (making it again when needed) and raises it.
    StudioMenuCommands(StudioViewModel& vm, std::function<void()> bringWindowForward, QObject* parent = nullptr);

    // Adds the three menus to the bar, File, Edit, Canvas in that order.
    void install(QMenuBar& bar);

    // Titles, check marks and enabled states from the view model's current values.
    void refresh();

  private:
    QAction* add(QMenu& menu, const QString& title, const QKeySequence& shortcut, std::function<void()> run);
    QAction* addWindowFirst(QMenu& menu, const QString& title, const QKeySequence& shortcut,
                            std::function<void()> run);
    QAction* addViewToggle(QMenu& menu, const QString& title, const QKeySequence& shortcut, CanvasDisplayMode mode);
    void chooseView(CanvasDisplayMode mode);

    StudioViewModel& vm_;
    std::function<void()> bringWindowForward_;
    QMenu* file_ = nullptr;
    QMenu* edit_ = nullptr;
    QMenu* canvas_ = nullptr;
    QActionGroup* views_ = nullptr;
    std::vector<QAction*> needCandidateSVG_;
    std::vector<std::pair<QAction*, CanvasDisplayMode>> viewToggles_;
    QAction* inspector_ = nullptr;
    QAction* retrace_ = nullptr;
    QAction* region_ = nullptr;
};

}  // namespace qv::app
