// The canvas's Esc and R: when each is taken and what it does, decided from the view model, and
// the monitor that sees each key press once, before the focused control.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include "app/views/stage/canvas_key_monitor.h"
#include "app/views/stage/tests/stage_test_support.h"

namespace qv::app {
namespace {

using testing::RecordingStudioViewModel;

// One row of a key table: the key, its modifiers and the text the press carries, with the action
// decideCanvasKey should return for it; name only labels a failed expectation.
struct KeyCase {
    const char* name;
    int key;
    Qt::KeyboardModifiers modifiers;
    const char* text;
    CanvasKeyAction expected;
};

// Every test starts with one finished session on the canvas and nothing running, and uses a bare
// QObject as both the source of each press and the key window.
class CanvasKeysTest : public ::testing::Test {
  protected:
    // A finished session with an SVG on the canvas, nothing running.
    CanvasKeysTest() {
        testing::showSessions(vm, {testing::finishedSession(
                                      "art", testing::resultOf({testing::candidateNamed("facetor", 0.9)}, "facetor"))});
    }
    // A context left at its default (null keyWindow) is replaced by one where the application is
    // in front, window is the key window and no text field has focus. A caller that names a key
    // window keeps its own context. The press always comes from window.
    CanvasKeyAction decide(const KeyCase& c, CanvasKeyContext context = {}) {
        if (context.keyWindow == nullptr) {
            context = {true, &window, false};
        }
        return decideCanvasKey(&vm, {c.key, c.modifiers, QString::fromUtf8(c.text), &window}, context);
    }
    // Records each call made on it, so tests can count calls and read their arguments.
    RecordingStudioViewModel vm;
    QObject window;
};

// Esc is judged against three states: a chosen region, the region tool on, and a region re-trace
// running. With none of them it passes.
TEST_F(CanvasKeysTest, EscapeIsTakenOnlyWhenThereIsRegionWorkToCancel) {
    const KeyCase keys[] = {
        {"Esc", Qt::Key_Escape, Qt::NoModifier, "\x1b", CanvasKeyAction::clearRegion},
        {"Shift+Esc", Qt::Key_Escape, Qt::ShiftModifier, "\x1b", CanvasKeyAction::clearRegion},
        {"Ctrl+Esc", Qt::Key_Escape, Qt::ControlModifier, "\x1b", CanvasKeyAction::pass},
        {"Alt+Esc", Qt::Key_Escape, Qt::AltModifier, "\x1b", CanvasKeyAction::pass},
        {"Meta+Esc", Qt::Key_Escape, Qt::MetaModifier, "\x1b", CanvasKeyAction::pass},
    };
    // With a pending region, plain Esc and Shift+Esc clear it, while Ctrl, Alt or Meta make Esc
    // pass.
    vm.script([](StudioViewState& s) { s.pendingRegionRect = NormalizedRect{0.1, 0.1, 0.2, 0.2}; });
    for (const KeyCase& c : keys)
        EXPECT_EQ(decide(c), c.expected) << c.name << " with a region chosen";

    // The rectangle is reset first, so this shows that the tool being on is enough for Esc to
    // clear.
    vm.script([](StudioViewState& s) {
        s.pendingRegionRect.reset();
        s.regionSelectMode = true;
    });
    EXPECT_EQ(decide(keys[0]), CanvasKeyAction::clearRegion) << "the tool on";

    // A running re-trace outranks the pending region, which is still set here, so Esc cancels the
    // re-trace instead of clearing.
    vm.script([](StudioViewState& s) {
        s.regionSelectMode = false;
        s.pendingRegionRect = NormalizedRect{0.1, 0.1, 0.2, 0.2};
        s.isRetracingRegion = true;
    });
    EXPECT_EQ(decide(keys[0]), CanvasKeyAction::cancelRegionRetrace) << "a re-trace runs";
    EXPECT_EQ(decide(keys[1]), CanvasKeyAction::cancelRegionRetrace);

    // Each script call keeps the earlier edits, so both flags are undone here to reach the
    // nothing-pending state.
    vm.script([](StudioViewState& s) {
        s.isRetracingRegion = false;
        s.pendingRegionRect.reset();
    });
    EXPECT_EQ(decide(keys[0]), CanvasKeyAction::pass) << "nothing pending: a sheet underneath still gets it";
}

// R counts only when no modifier is held. The text does not decide it: "R" from Caps Lock toggles,
// while Shift+R, whose text is also "R", passes.
TEST_F(CanvasKeysTest, RTogglesTheToolOnlyWhenItCanReallyBeToggled) {
    const KeyCase keys[] = {
        {"R", Qt::Key_R, Qt::NoModifier, "r", CanvasKeyAction::toggleRegionTool},
        {"R under Caps Lock", Qt::Key_R, Qt::NoModifier, "R", CanvasKeyAction::toggleRegionTool},
        {"Shift+R", Qt::Key_R, Qt::ShiftModifier, "R", CanvasKeyAction::pass},
        {"Ctrl+R", Qt::Key_R, Qt::ControlModifier, "\x12", CanvasKeyAction::pass},
        {"Alt+R", Qt::Key_R, Qt::AltModifier, "r", CanvasKeyAction::pass},
        {"Meta+R", Qt::Key_R, Qt::MetaModifier, "r", CanvasKeyAction::pass},
        {"T", Qt::Key_T, Qt::NoModifier, "t", CanvasKeyAction::pass},
    };
    for (const KeyCase& c : keys)
        EXPECT_EQ(decide(c), c.expected) << c.name;

    // Each situation gets a fresh view model, so its single edit is the only thing that differs
    // from a state where R would toggle.
    const KeyCase r = keys[0];
    const struct {
        const char* situation;
        std::function<void(StudioViewState&)> edit;
    } situations[] = {
        {"during a trace", [](StudioViewState& s) { s.isRunning = true; }},
        {"during a region re-trace", [](StudioViewState& s) { s.isRetracingRegion = true; }},
        {"in the code view", [](StudioViewState& s) { s.canvasMode = CanvasDisplayMode::code; }},
        {"with nothing on the canvas", [](StudioViewState& s) { s.sessions.clear(); }},
    };
    for (const auto& situation : situations) {
        RecordingStudioViewModel other;
        testing::showSessions(other, {testing::finishedSession(
                                         "art", testing::resultOf({testing::candidateNamed("facetor", 0.9)}, "facetor"))});
        other.script(situation.edit);
        // The press text is fixed to "r" and the context to the default one, so only the edited
        // state decides the result.
        EXPECT_EQ(decideCanvasKey(&other, {r.key, r.modifiers, "r", &window}, {true, &window, false}),
                  CanvasKeyAction::pass)
            << situation.situation;
    }
}

// The tool is turned on first, so Esc would clear and R would toggle if the context allowed them.
// Every pass below comes from the context or the press source.
TEST_F(CanvasKeysTest, KeysOutsideTheMainWindowOrInATextFieldPass) {
    const KeyCase r{"R", Qt::Key_R, Qt::NoModifier, "r", CanvasKeyAction::toggleRegionTool};
    const KeyCase esc{"Esc", Qt::Key_Escape, Qt::NoModifier, "\x1b", CanvasKeyAction::clearRegion};
    vm.script([](StudioViewState& s) { s.regionSelectMode = true; });
    // A second window-like object that is never the key window until the last checks.
    QObject settings;
    EXPECT_EQ(decide(r, {true, &window, true}), CanvasKeyAction::pass) << "typing in a text field";
    EXPECT_EQ(decide(esc, {true, &window, true}), CanvasKeyAction::pass) << "Esc in a text field";
    EXPECT_EQ(decide(r, {false, &window, false}), CanvasKeyAction::pass) << "another application in front";
    // A press whose source is not the context's key window passes. So does a press with a null
    // source or a null view model, with no call made.
    EXPECT_EQ(decideCanvasKey(&vm, {r.key, r.modifiers, "r", &settings}, {true, &window, false}), CanvasKeyAction::pass)
        << "a press of a window that is not the key window";
    EXPECT_EQ(decideCanvasKey(&vm, {r.key, r.modifiers, "r", nullptr}, {true, &window, false}), CanvasKeyAction::pass);
    EXPECT_EQ(decideCanvasKey(nullptr, {r.key, r.modifiers, "r", &window}, {true, &window, false}), CanvasKeyAction::pass);

    // Once a main window is set, a key window other than it makes R pass. R toggles only when the
    // press comes from that main window and it is key.
    QObject mainWindow;
    vm.setMainWindow(&mainWindow);
    EXPECT_EQ(decideCanvasKey(&vm, {r.key, r.modifiers, "r", &settings}, {true, &settings, false}), CanvasKeyAction::pass)
        << "the settings window is key";
    EXPECT_EQ(decideCanvasKey(&vm, {r.key, r.modifiers, "r", &mainWindow}, {true, &mainWindow, false}),
              CanvasKeyAction::toggleRegionTool);
}

// applyCanvasKeyAction returns false for pass and true for each real action, and makes one view
// model call per action. With the tool off, toggling asks for true.
TEST_F(CanvasKeysTest, ActionsReachTheViewModel) {
    EXPECT_FALSE(applyCanvasKeyAction(vm, CanvasKeyAction::pass));
    EXPECT_TRUE(applyCanvasKeyAction(vm, CanvasKeyAction::toggleRegionTool));
    EXPECT_EQ(vm.lastArguments("setRegionSelectMode"), std::vector<std::string>{"true"});
    EXPECT_TRUE(applyCanvasKeyAction(vm, CanvasKeyAction::clearRegion));
    EXPECT_EQ(vm.count("cancelPendingRegion"), 1u);
    EXPECT_TRUE(applyCanvasKeyAction(vm, CanvasKeyAction::cancelRegionRetrace));
    EXPECT_EQ(vm.count("cancelActiveRegionRetrace"), 1u);
}

// Real key presses through the window system: the monitor sees each press once, takes the canvas
// keys before the focused button, and leaves a text field and another window alone.
TEST_F(CanvasKeysTest, MonitorTakesKeysBeforeTheFocusedControlAndOnlyOnce) {
    // A real top-level widget with a button and a text field. The button takes focus, so a taken
    // key shows that the monitor acted before the focused control.
    QWidget main;
    auto* column = new QVBoxLayout(&main);
    auto* button = new QPushButton("Focused", &main);
    auto* field = new QLineEdit(&main);
    column->addWidget(button);
    column->addWidget(field);
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    button->setFocus();
    vm.setMainWindow(&main);

    // The monitor is given a handler built over vm. Each decision that takes R shows up as one
    // setRegionSelectMode call.
    CanvasKeyMonitor monitor;
    monitor.install(canvasKeyHandler(&vm));
    QTest::keyClick(main.windowHandle(), Qt::Key_R);
    EXPECT_EQ(vm.count("setRegionSelectMode"), 1u) << "one press, one decision";
    // A bare R with text "R" stands for Caps Lock and still toggles, unlike the Shift+R click that
    // follows.
    QTest::sendKeyEvent(QTest::Click, main.windowHandle(), Qt::Key_R, QStringLiteral("R"), Qt::NoModifier);
    EXPECT_EQ(vm.count("setRegionSelectMode"), 2u) << "Caps Lock is not Shift";
    QTest::keyClick(main.windowHandle(), Qt::Key_R, Qt::ShiftModifier);
    EXPECT_EQ(vm.count("setRegionSelectMode"), 2u);

    // With the field focused, R is not taken, and the field's text proves the letter still
    // arrived.
    field->setFocus();
    QTest::keyClick(main.windowHandle(), Qt::Key_R);
    EXPECT_EQ(vm.count("setRegionSelectMode"), 2u);
    EXPECT_EQ(field->text(), "r") << "the field got its letter";

    // A second active window gets R, and the view model sees no call, because the main window is
    // not key.
    QWidget settings;
    settings.show();
    settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    QTest::keyClick(settings.windowHandle(), Qt::Key_R);
    EXPECT_EQ(vm.count("setRegionSelectMode"), 2u) << "the settings window keeps its keys";

    // Calling remove twice must not fail. After removal, R on the focused button leaves the count
    // at two.
    monitor.remove();
    monitor.remove();  // harmless
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    button->setFocus();
    QTest::keyClick(main.windowHandle(), Qt::Key_R);
    EXPECT_EQ(vm.count("setRegionSelectMode"), 2u) << "removed: nothing is taken";
}

}  // namespace
}  // namespace qv::app
