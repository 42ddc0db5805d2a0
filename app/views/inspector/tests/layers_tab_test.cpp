// The Layers tab: the accuracy controls with the colour-snap question and subject isolation, and
// the layer rows with their visibility, highlight and accessibility.

#include <QCheckBox>
#include <QEnterEvent>
#include <QLabel>
#include <QMessageBox>
#include <QTest>
#include <QToolButton>

#include "app/views/inspector/busy_button.h"
#include "app/views/inspector/layer_row.h"
#include "app/views/inspector/layers_inspector_tab.h"
#include "app/views/inspector/swatch_dot.h"
#include "app/views/inspector/tests/inspector_fixture.h"

namespace qv::app::inspector::testing {
namespace {

// Each helper reads the panel's current tab through qobject_cast, so row() needs the Layers tab to
// be current before it is called. A session added with addSession is enough in these tests.
class LayersTabTest : public InspectorTest {
  protected:
    LayersInspectorTab* tab() const { return qobject_cast<LayersInspectorTab*>(panel->currentTab()); }
    QCheckBox* toggle(const char* name) const { return named<QCheckBox>(QString::fromUtf8(name)); }
    // Searches the rows the tab holds right now. It returns null when no row carries that layer
    // id, so a row that was removed after a state change is not found.
    LayerRow* row(const std::string& id) const {
        for (LayerRow* row : tab()->layers()->rows())
            if (row->layerID() == id)
                return row;
        return nullptr;
    }
    // sendEvent delivers the enter at once, at local point (2, 2) and its global position. The
    // view model's hovered layer can then be checked on the next line without running the event
    // loop.
    void enter(QWidget* widget) {
        QEnterEvent event(QPointF(2, 2), QPointF(2, 2), widget->mapToGlobal(QPointF(2, 2)));
        QCoreApplication::sendEvent(widget, &event);
    }
    // A leave carries no position, so a plain QEvent of type Leave is enough to end the row's
    // hover.
    void leave(QWidget* widget) {
        QEvent event(QEvent::Leave);
        QCoreApplication::sendEvent(widget, &event);
    }
};

// The source image has alpha and no choice is stored, so the switch starts checked. Once the
// stored stripBackground is false, it wins over the alpha. The click only asks the view model; the
// switch keeps mirroring the state.
TEST_F(LayersTabTest, TheBackgroundSwitchShowsTheStoredChoiceElseTheSourceAlpha) {
    addSession([](SessionItem& session, CandidateSessionState&) { session.result->hasAlpha = true; });
    QCheckBox* strip = toggle("Transparent Background");
    ASSERT_NE(strip, nullptr);
    EXPECT_TRUE(strip->isChecked());
    editState([](CandidateSessionState& s) { s.stripBackground = false; });
    EXPECT_FALSE(strip->isChecked());
    click(strip);
    EXPECT_EQ(argumentsOf("setStripBackground"), std::vector<std::string>{"true"});
    EXPECT_FALSE(strip->isChecked()) << "the switch shows the state, which the fake did not change";
}

// pixelTrace marks the cases whose trace already matches source pixels. These are facetor picked
// directly, and automatic mode routed to facetor. Only in these cases is the colour-snap switch
// disabled and the explanatory note shown.
TEST_F(LayersTabTest, ColourSnapIsForAITracesOnly) {
    addSession();
    const struct {
        TraceMode mode;
        std::optional<std::string> routed;
        bool pixelTrace;
    } cases[] = {
        {TraceMode::facetor, std::nullopt, true},
        {TraceMode::automatic, "facetor", true},
        {TraceMode::automatic, "accurate", false},
        {TraceMode::accurate, std::nullopt, false},
    };
    for (const auto& c : cases) {
        // Each case sets both the mode and the route decision, so a route left over from the
        // previous case cannot decide the next one.
        script([&](StudioViewState& s) {
            s.selectedMode = c.mode;
            if (c.routed)
                s.sessions.front().result->routeDecision = RouteDecisionDTO{*c.routed, "default", "", 1, 0};
            else
                s.sessions.front().result->routeDecision.reset();
        });
        EXPECT_EQ(toggle("Exact Source Colors")->isEnabled(), !c.pixelTrace);
        EXPECT_EQ(showsText("AI traces only \u2014 Vurur Arizu already matches source pixels."), c.pixelTrace);
    }
}

TEST_F(LayersTabTest, AWaitingColourSnapChangeAsksBeforeReTracing) {
    addSession();
    script([](StudioViewState& s) { s.selectedMode = TraceMode::accurate; });
    // The switch starts checked, so the click requests the opposite value, "false". It does not
    // flip the switch itself.
    click(toggle("Exact Source Colors"));
    EXPECT_EQ(argumentsOf("requestColorSnapToggle"), std::vector<std::string>{"false"});
    EXPECT_TRUE(toggle("Exact Source Colors")->isChecked()) << "the switch waits for the answer";

    // The question only appears once the state holds a pending colour-snap value. Clicking alone
    // does not raise it.
    script([](StudioViewState& s) { s.pendingColorSnapValue = false; });
    QMessageBox* question = tab()->accuracy()->retraceConfirmation();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("Re-trace with Exact Source Colors?"));
    click(alertButton(question, QStringLiteral("Cancel")));
    EXPECT_EQ(calls("cancelPendingColorSnapRetrace"), 1u);
    EXPECT_EQ(calls("confirmPendingColorSnapRetrace"), 0u);

    // The fake leaves the value waiting: the question comes back; this time it is answered.
    script([](StudioViewState& s) { s.pendingColorSnapValue = false; });
    question = tab()->accuracy()->retraceConfirmation();
    ASSERT_NE(question, nullptr);
    click(alertButton(question, QStringLiteral("Re-trace")));
    // ASSERT here keeps the index vm.calls.size() - 2 below from being read when no confirmation
    // was recorded.
    ASSERT_EQ(calls("confirmPendingColorSnapRetrace"), 1u);
    // The answer runs first, then the dismissal, which finds nothing waiting in a real view model.
    EXPECT_EQ(vm.calls[vm.calls.size() - 2].operation, "confirmPendingColorSnapRetrace");
    EXPECT_EQ(vm.calls.back().operation, "cancelPendingColorSnapRetrace");
}

TEST_F(LayersTabTest, SubjectIsolationWaitsForTracesAndShowsItsProgressAndRevert) {
    addSession();
    BusyButton* isolate = named<BusyButton>(QStringLiteral("Isolate Subject (on-device)"));
    ASSERT_NE(isolate, nullptr);
    EXPECT_TRUE(isolate->isEnabled());
    click(isolate);
    EXPECT_EQ(calls("isolateSubjectWithVision"), 1u);

    // A running trace alone disables isolation, before any isolation of its own has started.
    script([](StudioViewState& s) { s.isRunning = true; });
    EXPECT_FALSE(isolate->isEnabled());
    script([](StudioViewState& s) {
        s.isRunning = false;
        s.isIsolatingVision = true;
    });
    EXPECT_FALSE(isolate->isEnabled());
    EXPECT_EQ(isolate->busyText(), QStringLiteral("Isolating Subject\u2026"));

    // Once the session records that the background was removed by isolation, the revert button
    // appears.
    script([](StudioViewState& s) {
        s.isIsolatingVision = false;
        s.sessions.front().bgRemovedByVision = true;
    });
    BusyButton* revert = named<BusyButton>(QStringLiteral("Revert Isolated BG"));
    ASSERT_NE(revert, nullptr);
    click(revert);
    EXPECT_EQ(calls("revertVisionBackground"), 1u);
}

TEST_F(LayersTabTest, RowsFollowTheInspectionAndShowAllTheHiddenSet) {
    // "ground" is hidden and has a colour string that is not a colour. Its row must still render,
    // with an empty swatch.
    addSession([](SessionItem&, CandidateSessionState& s) {
        s.inspection.layers = {{"sky", 3, true, "#1f4e79"}, {"ground", 12, false, "no colour"}};
    });
    EXPECT_TRUE(showsText("Semantic Layers (2)"));
    EXPECT_FALSE(shows(QStringLiteral("Show All")));
    EXPECT_TRUE(shows(QStringLiteral("Hide layer sky")));
    // A hidden layer's button offers "Show layer", and a visible one offers "Hide layer". The
    // accessible description starts with "Hidden" for the hidden layer.
    QWidget* hidden = named(QStringLiteral("Show layer ground"));
    ASSERT_NE(hidden, nullptr);
    EXPECT_TRUE(hidden->accessibleDescription().startsWith(QStringLiteral("Hidden")));
    EXPECT_EQ(row("ground")->accessibleName(), QStringLiteral("Layer ground, 12 shapes"));
    EXPECT_FALSE(row("ground")->findChild<SwatchDot*>()->color().has_value()) << "no colour, an empty circle";
    EXPECT_TRUE(row("sky")->findChild<SwatchDot*>()->color().has_value());

    click(QStringLiteral("Hide layer sky"));
    EXPECT_EQ(argumentsOf("toggleLayerVisibility"), std::vector<std::string>{"sky"});

    // "Show All" follows the hidden set only, also over an empty list.
    editState([](CandidateSessionState& s) {
        // The hidden set is non-empty while the layer list is empty. "Show All" must still appear,
        // because it follows the hidden set alone.
        s.hiddenLayers = {"gone"};
        s.inspection.layers.clear();
    });
    EXPECT_TRUE(showsText("Semantic Layers (0)"));
    EXPECT_TRUE(showsText("No named groups in this trace. Semantic layers are created in AI mode."));
    click(QStringLiteral("Show All"));
    EXPECT_EQ(calls("showAllLayers"), 1u);
}

TEST_F(LayersTabTest, LeavingARowClearsOnlyItsOwnHighlight) {
    addSession();
    // Entering a row sets the view model's hovered layer and highlights that row.
    enter(row("sky"));
    EXPECT_EQ(vm.hoveredLayerID(), "sky");
    EXPECT_TRUE(row("sky")->isHighlighted());
    // Straight onto the next row: its enter comes before the first row's leave.
    enter(row("ground"));
    leave(row("sky"));
    EXPECT_EQ(vm.hoveredLayerID(), "ground");
    EXPECT_TRUE(row("ground")->isHighlighted());
    EXPECT_FALSE(row("sky")->isHighlighted());
    leave(row("ground"));
    // Once the last highlighted row is left, the hovered layer goes back to none.
    EXPECT_EQ(vm.hoveredLayerID(), std::nullopt);
}

TEST_F(LayersTabTest, KeyboardFocusOnARowHighlightsItsLayer) {
    addSession();
    // A Tab-reason focus on a row's visibility button counts as hovering that row. processEvents
    // lets the focus-in reach the row before the check.
    row("ground")->visibilityButton()->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(vm.hoveredLayerID(), "ground");
    // Shift+Backtab moves focus to the previous row's button, so the hovered layer follows to
    // "sky".
    QTest::keyClick(row("ground")->visibilityButton(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(vm.hoveredLayerID(), "sky");
    // Focus that leaves the rows for another control clears the hovered layer.
    toggle("Transparent Background")->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(vm.hoveredLayerID(), std::nullopt);
}

TEST_F(LayersTabTest, ToggledLayersMakeOneUndoStepEach) {
    addSession();
    // With forwardCalls on, the fake runs the real toggles, so the undo stack and hidden set
    // change as they would in the app.
    vm.forwardCalls = true;
    click(QStringLiteral("Hide layer sky"));
    click(QStringLiteral("Hide layer sky"));
    EXPECT_EQ(state().undoStack.size(), 2u);
    // Entry 1 holds the state before the second click, when "sky" was hidden. After the second
    // click, nothing is hidden.
    EXPECT_EQ(state().undoStack[1].hiddenLayers, std::set<std::string>{"sky"});
    EXPECT_TRUE(state().hiddenLayers.empty());
}

}  // namespace
}  // namespace qv::app::inspector::testing
