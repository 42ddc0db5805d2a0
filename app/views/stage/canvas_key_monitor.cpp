/*
 * Turns a key press into a canvas action and, unless the action is pass, runs it on the view
 * model. The monitor is an application-wide event filter that keeps only key presses at their
 * first receiver and hands them to its handler. canvasKeyHandler builds that handler: it reads the
 * press and the application's current state, decides with decideCanvasKey, and applies the result
 * with applyCanvasKeyAction. remove takes the filter off only when a handler is set.
 */
#include "app/views/stage/canvas_key_monitor.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

#include "app/viewmodels/studio_view_model.h"
#include "app/views/text_input_focus.h"

namespace qv::app {
namespace {

// Ctrl, Alt or Meta held makes the press a shortcut, which the canvas leaves to the window.
constexpr Qt::KeyboardModifiers kCommandKeys = Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

// A key press goes to the focused widget of its window (the window itself when nothing has the
// focus) and, when ignored there, up its parents; each step passes the application's filters.
// Only the first step counts, so that one press is decided once.
bool isFirstReceiver(QObject* receiver) {
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (widget == nullptr)
        return false;
    QWidget* window = widget->window();
    QWidget* focused = window->focusWidget();
    // A press in a dialog whose line edit has the focus counts when the filter sees it at the line
    // edit, not again when it bubbles up to the dialog.
    return widget == (focused != nullptr ? focused : window);
}

}  // namespace

CanvasKeyAction decideCanvasKey(const StudioViewModel* vm, const CanvasKeyPress& press, const CanvasKeyContext& context) {
    // The guards run in order. No view model, an inactive application or no key window each pass
    // the key.
    if (vm == nullptr || !context.applicationActive || context.keyWindow == nullptr)
        return CanvasKeyAction::pass;
    // A key window other than the studio's main window never gets canvas keys. A view model with
    // no main window skips this check.
    if (vm->mainWindow() != nullptr && vm->mainWindow() != context.keyWindow)
        return CanvasKeyAction::pass;
    if (press.window == nullptr || press.window != context.keyWindow)
        return CanvasKeyAction::pass;
    if (context.focusEditsText || (press.modifiers & kCommandKeys))
        return CanvasKeyAction::pass;

    // Escape cancels a running retrace before it clears a pending region or the select mode. With
    // neither it passes, so the window's own Escape still works.
    if (press.key == Qt::Key_Escape) {
        if (vm->isRetracingRegion())
            return CanvasKeyAction::cancelRegionRetrace;
        if (vm->pendingRegionRect() || vm->regionSelectMode())
            return CanvasKeyAction::clearRegion;
        return CanvasKeyAction::pass;
    }
    // Caps Lock gives an upper-case R without Shift: the letter is compared in lower case.
    if ((press.modifiers & Qt::ShiftModifier) || press.text.toLower() != QLatin1String("r"))
        return CanvasKeyAction::pass;
    // R toggles only while a result is shown, nothing is converting or re-tracing, and the canvas
    // is not under the code view.
    if (!vm->displayedSVGText() || vm->isRunning() || vm->isRetracingRegion() ||
        vm->canvasMode() == CanvasDisplayMode::code)
        return CanvasKeyAction::pass;
    return CanvasKeyAction::toggleRegionTool;
}

bool applyCanvasKeyAction(StudioViewModel& vm, CanvasKeyAction action) {
    switch (action) {
        case CanvasKeyAction::pass: return false;
        case CanvasKeyAction::cancelRegionRetrace: vm.cancelActiveRegionRetrace(); return true;
        case CanvasKeyAction::clearRegion: vm.cancelPendingRegion(); return true;
        case CanvasKeyAction::toggleRegionTool: vm.setRegionSelectMode(!vm.regionSelectMode()); return true;
    }
    // Reached only for a value outside the enumeration; the key then passes.
    return false;
}

CanvasKeyPress canvasKeyPressOf(const QKeyEvent& event, QObject* receiver) {
    auto* widget = qobject_cast<QWidget*>(receiver);
    // The window comes from the receiver, so a press aimed at another window compares unequal to
    // the key window in decideCanvasKey.
    return {event.key(), event.modifiers(), event.text(), widget != nullptr ? widget->window() : nullptr};
}

CanvasKeyContext currentCanvasKeyContext() {
    return {QGuiApplication::applicationState() == Qt::ApplicationActive, QApplication::activeWindow(),
            editsTextItself(QApplication::focusWidget())};
}

CanvasKeyMonitor::~CanvasKeyMonitor() {
    remove();
}

void CanvasKeyMonitor::install(Handler handler) {
    // Detaching first keeps the application from holding this monitor as a filter twice.
    remove();
    handler_ = std::move(handler);
    qApp->installEventFilter(this);
}

void CanvasKeyMonitor::remove() {
    if (!handler_)
        return;
    qApp->removeEventFilter(this);
    handler_ = nullptr;
}

bool CanvasKeyMonitor::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !handler_ || !isFirstReceiver(watched))
        return false;
    // Returning true stops the event here, so no widget receives it.
    return handler_(static_cast<QKeyEvent&>(*event), watched);
}

CanvasKeyMonitor::Handler canvasKeyHandler(QPointer<StudioViewModel> vm) {
    return [vm](QKeyEvent& event, QObject* receiver) {
        const CanvasKeyAction action = decideCanvasKey(vm.data(), canvasKeyPressOf(event, receiver),
                                                       currentCanvasKeyContext());
        // The view model may be gone when a key arrives. decideCanvasKey then gets null and
        // passes, and this check keeps applyCanvasKeyAction from dereferencing it.
        return vm && applyCanvasKeyAction(*vm, action);
    };
}

}  // namespace qv::app
