#pragma once
// The canvas's two keys, Escape and R, taken before the focused control sees them. The monitor is
// an application event filter that hands each key press, once, at its first receiver, to a
// handler; the canvas key handler decides from the view model whether it consumes the key: Esc
// only when there is region work to cancel, R only when the region tool can really be toggled.
// Every other key, and these two in any other situation, reach the window normally.

#include <functional>

#include <QObject>
#include <QPointer>
#include <QString>

class QKeyEvent;

namespace qv::app {

class StudioViewModel;

// What the handler reads of one key press.
struct CanvasKeyPress {
    int key = 0;
    Qt::KeyboardModifiers modifiers;
    QString text;             // what the key types, as delivered
    QObject* window = nullptr;  // the window the press belongs to; none for a press without one
};

// What it reads of the application around it.
struct CanvasKeyContext {
    bool applicationActive = false;
    QObject* keyWindow = nullptr;
    bool focusEditsText = false;  // the key window's focused widget edits text of its own
};

enum class CanvasKeyAction { pass, cancelRegionRetrace, clearRegion, toggleRegionTool };

CanvasKeyAction decideCanvasKey(const StudioViewModel* vm, const CanvasKeyPress& press, const CanvasKeyContext& context);
// Runs a decision on the view model; false (the key passes) for `pass`.
bool applyCanvasKeyAction(StudioViewModel& vm, CanvasKeyAction action);

// The facts of a key event and of the application as they stand now.
CanvasKeyPress canvasKeyPressOf(const QKeyEvent& event, QObject* receiver);
CanvasKeyContext currentCanvasKeyContext();

class CanvasKeyMonitor : public QObject {
    Q_OBJECT

  public:
    // Whether the handler consumed the key; a consumed key never reaches a widget.
    using Handler = std::function<bool(QKeyEvent& event, QObject* receiver)>;

    using QObject::QObject;
    ~CanvasKeyMonitor() override;

    // Replaces an installed handler.
    void install(Handler handler);
    // Harmless when nothing is installed.
    void remove();
    bool isInstalled() const { return static_cast<bool>(handler_); }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    Handler handler_;
};

// The handler the stage installs; it holds the view model weakly.
CanvasKeyMonitor::Handler canvasKeyHandler(QPointer<StudioViewModel> vm);

}  // namespace qv::app
