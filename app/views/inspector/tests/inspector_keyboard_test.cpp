// The inspector by keyboard: Tab reaches every control of each tab, Space and Enter press them,
// and every control carries an accessible name.

#include <set>

#include <QTest>

#include "app/views/inspector/tests/inspector_fixture.h"
#include "app/views/testing/keyboard_reach.h"

namespace qv::app::inspector::testing {
namespace {

// Every test here starts from one finished session whose state gives each tab its optional
// controls, so Tab order and key presses have rows to reach.
class InspectorKeyboardTest : public InspectorTest {
  protected:
    void SetUp() override {
        // The preset list is published before the session is added, so the candidate's
        // selectedPresetID names a preset the Cut tab can find.
        script([](StudioViewState& s) {
            s.availablePresets = {{"screenprint_dtf", "Screen Print / DTF Separations", "print", "Spot plates", 10,
                                   "in", {}}};
        });
        // Each edit feeds a control named in the press cases: the hidden "sky" for its visibility
        // row, the colour override for its reset swatch, the text with a retype backup for Revert
        // to Paths, tolerance 0.4 for the Simplify title, and the timelapse for its save button.
        addSession([](SessionItem& session, CandidateSessionState& s) {
            session.result->hasTimelapse = true;
            TextNodeInfo text;
            text.content = "HELLO";
            text.hasRetypeBackup = true;
            s.inspection.texts = {text};
            s.hiddenLayers = {"sky"};
            s.colorOverrides["#1F4E79"] = "#ff0000";
            s.selectedPresetID = "screenprint_dtf";
            s.simplifyTolerance = 0.4;
            s.fabricationAudit = FabricationAuditDTO{};
            // One snapshot goes on each stack, so Undo and Redo both have an entry and both are
            // controls to reach.
            s.undoStack.push_back(s.makeEditSnapshot());
            s.redoStack.push_back(s.makeEditSnapshot());
        });
        script([](StudioViewState& s) { s.selectedMode = TraceMode::accurate; });
    }

    // Collects the window's tab-stop controls, walks one round of Tab, then checks that each
    // control was visited and has an accessible name; at least ten controls are required so an
    // empty or broken collection cannot pass.
    void expectEveryControlReachedAndNamed() {
        const std::vector<QWidget*> controls = qv::app::testing::tabStopControls(window.get());
        ASSERT_GE(controls.size(), 10u);
        const std::set<QWidget*> visited = qv::app::testing::tabRound(controls);
        for (QWidget* control : controls) {
            // The class name leads the trace, so a failing control can be told apart even when the
            // missing accessible name is the failure.
            SCOPED_TRACE(control->metaObject()->className() + (": " + control->accessibleName().toStdString()));
            EXPECT_TRUE(qv::app::testing::reachedByTab(control, visited)) << "Tab never reaches it";
            EXPECT_FALSE(control->accessibleName().isEmpty()) << "it has no accessible name";
        }
    }

    // Focuses with the Tab reason, as a keyboard user would arrive, sends one key and drains
    // events so the view model call is recorded before anyone counts; the ASSERT only leaves this
    // helper, after which the caller's count check fails.
    void press(const QString& name, Qt::Key key) {
        QWidget* control = named(name);
        ASSERT_NE(control, nullptr) << name.toStdString();
        control->setFocus(Qt::TabFocusReason);
        QTest::keyClick(control, key);
        QCoreApplication::processEvents();
    }
};

TEST_F(InspectorKeyboardTest, TabReachesEveryControlOfEveryTab) {
    for (const InspectorTab tabShown : allCases<InspectorTab>()) {
        SCOPED_TRACE(rawValue(tabShown));
        showTab(tabShown);
        expectEveryControlReachedAndNamed();
    }
}

TEST_F(InspectorKeyboardTest, EveryTabFitsTheNarrowestInspectorColumn) {
    // The main window gives the inspector 272 to 340 points; nothing may stand beyond the column.
    window->resize(272, kColumnHeight);
    for (const InspectorTab tabShown : allCases<InspectorTab>()) {
        SCOPED_TRACE(rawValue(tabShown));
        showTab(tabShown);
        // The new palette form exists only once opened, so it is opened here to have its width
        // measured too.
        if (tabShown == InspectorTab::colorsAndText)
            click(QStringLiteral("+ New"));
        QCoreApplication::processEvents();
        auto* tab = panel->currentTab();
        ASSERT_NE(tab, nullptr);
        // The tab's content must be no wider than its viewport, or it would need horizontal
        // scrolling or be clipped.
        EXPECT_LE(tab->widget()->width(), tab->viewport()->width());
        EXPECT_LE(panel->minimumSizeHint().width(), 272);
    }
}

TEST_F(InspectorKeyboardTest, SpaceAndEnterPressTheFocusedControl) {
    const struct {
        InspectorTab tab;
        const char* control;
        const char* operation;
    } cases[] = {
        {InspectorTab::layers, "Undo last edit", "undoActiveEdits"},
        {InspectorTab::layers, "Show layer sky", "toggleLayerVisibility"},
        {InspectorTab::layers, "Hide layer sky", "toggleLayerVisibility"},
        {InspectorTab::layers, "Show All", "showAllLayers"},
        {InspectorTab::layers, "Transparent Background", "setStripBackground"},
        {InspectorTab::colorsAndText, "Limit to 4 spot colors", "setSpotColorLimit"},
        {InspectorTab::colorsAndText, "Reset swatch to #1F4E79", "setColorOverride"},
        {InspectorTab::colorsAndText, "Revert to Paths", "revertTextToPaths"},
        {InspectorTab::colorsAndText, "Outline All Text", "outlineAllText"},
        {InspectorTab::fabrication, "Preview Preset", "applySelectedPresetPreview"},
        {InspectorTab::fabrication, "Simplify Paths (0.4 px)", "applyCutReadyOptimization"},
        {InspectorTab::fabrication, "Refresh Cut Preflight", "refreshFabricationPreflight"},
        {InspectorTab::exportTab, "SVG", "saveSVGFile"},
        {InspectorTab::exportTab, "Save Timelapse GIF", "saveTimelapseGIF"},
    };
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.control) + (key == Qt::Key_Space ? " by Space" : " by Enter"));
            showTab(c.tab);
            if (!shows(QString::fromUtf8(c.control)))
                continue;  // the other visibility of a toggled row
            // Counting from the current total isolates this press from all earlier ones; exactly
            // one more call means one key press ran the operation once.
            const std::size_t before = calls(c.operation);
            press(QString::fromUtf8(c.control), key);
            EXPECT_EQ(calls(c.operation), before + 1);
        }
    }
    // One of the Show and Hide rows is skipped whenever the other is shown, so this checks that
    // the skips did not swallow every visibility press.
    EXPECT_GE(calls("toggleLayerVisibility"), 2u);
}

// Right on the Layers segment moves to the next tab, Color & Text; Space and Enter on a segment
// choose that segment directly.
TEST_F(InspectorKeyboardTest, TheTabPickerAndTheDisclosureAnswerTheKeyboard) {
    press(QStringLiteral("Layers"), Qt::Key_Right);
    EXPECT_EQ(vm.inspectorTab(), InspectorTab::colorsAndText);
    press(QStringLiteral("Export"), Qt::Key_Space);
    EXPECT_EQ(vm.inspectorTab(), InspectorTab::exportTab);
    press(QStringLiteral("Cut"), Qt::Key_Return);
    EXPECT_EQ(vm.inspectorTab(), InspectorTab::fabrication);
    // Lets the Cut tab be built before its disclosure is looked up.
    QCoreApplication::processEvents();
    QWidget* options = named(QStringLiteral("Cut Optimization Options"));
    ASSERT_NE(options, nullptr);
    // The starting expanded state is read rather than assumed, so only the flip is tested.
    const bool expanded = qobject_cast<QAbstractButton*>(options)->isChecked();
    press(QStringLiteral("Cut Optimization Options"), Qt::Key_Space);
    EXPECT_NE(qobject_cast<QAbstractButton*>(options)->isChecked(), expanded);
}

}  // namespace
}  // namespace qv::app::inspector::testing
