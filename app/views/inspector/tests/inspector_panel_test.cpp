// The panel: the tab picker, the header with the image size, Undo, Redo and a confirmed Reset All,
// and the placeholders for running, failed, queued and missing sessions.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "app/views/inspector/inspector_style.h"
#include "app/views/inspector/inspector_tab_view.h"
#include "app/views/inspector/new_palette_form.h"
#include "app/views/inspector/palette_tokens_section.h"
#include "app/views/inspector/colors_and_text_inspector_tab.h"
#include "app/views/inspector/tests/inspector_fixture.h"

namespace qv::app::inspector::testing {
namespace {

// Looks up a tab picker segment by its label text through the fixture's button query.
class InspectorPanelTest : public InspectorTest {
  protected:
    QAbstractButton* tabSegment(const char* label) const { return button(QString::fromUtf8(label)); }
};

// With no session the panel shows no tab at all, yet picking a segment still writes the chosen tab
// to the view model and checks that segment.
TEST_F(InspectorPanelTest, WithoutSessionsItIsIdleAndThePickerStillChoosesTabs) {
    EXPECT_TRUE(showsText("Inspector Idle"));
    EXPECT_TRUE(showsText("Drop or open an image to inspect semantic layers, palette colors, text, and exports."));
    EXPECT_EQ(panel->currentTab(), nullptr);
    click(tabSegment("Cut"));
    EXPECT_EQ(vm.inspectorTab(), InspectorTab::fabrication);
    EXPECT_TRUE(tabSegment("Cut")->isChecked());
    click(tabSegment("Color & Text"));
    EXPECT_EQ(vm.inspectorTab(), InspectorTab::colorsAndText);
}

// Each copy of traced gets a fresh id, since a copy shares the original's; with no result and no
// candidate states, none of the three has a trace to inspect.
TEST_F(InspectorPanelTest, EachSessionStateHasItsPlaceholder) {
    SessionItem traced = finishedSession("traced");
    traced.result.reset();
    traced.candidateStates.clear();
    SessionItem waiting = traced;
    waiting.id = QUuid::createUuid();
    waiting.mode = TraceMode::accurate;
    SessionItem failed = traced;
    failed.id = QUuid::createUuid();
    failed.errorMessage = "The image could not be decoded.";
    // traced is the running one and waiting is selected: a selected session that is neither active
    // nor failed reads as queued, with its mode named.
    script([&](StudioViewState& s) {
        s.sessions = {traced, waiting, failed};
        s.isRunning = true;
        s.activeSessionID = traced.id;
        s.selectedSessionID = waiting.id;
    });
    EXPECT_TRUE(showsText("Queued for Tracing"));
    EXPECT_TRUE(showsText("Accurate mode"));

    // The selected session is now the active one while isRunning is set, so it reads as in
    // progress with the backend description.
    script([&](StudioViewState& s) { s.selectedSessionID = traced.id; });
    EXPECT_TRUE(showsText("Tracing in Progress"));
    EXPECT_TRUE(showsText(vm.activeBackendDescription()));

    // Not active and carrying an error, the selected session reads as failed and shows its
    // message.
    script([&](StudioViewState& s) { s.selectedSessionID = failed.id; });
    EXPECT_TRUE(showsText("Trace Failed"));
    EXPECT_TRUE(showsText("The image could not be decoded."));

    // Being traced wins over an earlier run's error.
    script([&](StudioViewState& s) { s.activeSessionID = failed.id; });
    EXPECT_TRUE(showsText("Tracing in Progress"));

    // An id that matches no session is as good as none.
    script([&](StudioViewState& s) { s.selectedSessionID = QUuid::createUuid(); });
    EXPECT_TRUE(showsText("Inspector Idle"));
}

// Eighty words of the form failureN make a message far longer than three lines; the label is found
// by its first word, and the last visible match is kept.
TEST_F(InspectorPanelTest, ALongFailureIsCutAfterThreeLines) {
    SessionItem failed = finishedSession();
    failed.result.reset();
    std::string words;
    for (int i = 0; i < 80; ++i) words += "failure" + std::to_string(i) + " ";
    failed.errorMessage = words;
    script([&](StudioViewState& s) { s.sessions = {failed}; });
    QString shown;
    for (QLabel* label : panel->findChildren<QLabel*>())
        if (label->isVisible() && label->text().startsWith(QStringLiteral("failure0")))
            shown = label->text();
    // Three lines hold exactly two line breaks, and the ellipsis marks where the text was cut.
    EXPECT_EQ(shown.count(QLatin1Char('\n')), 2) << shown.toStdString();
    EXPECT_TRUE(shown.endsWith(QStringLiteral("\u2026")));
}

// 12000 must be written with no digit grouping; with empty stacks and no edits, all three header
// buttons start disabled.
TEST_F(InspectorPanelTest, TheHeaderShowsThePlainSizeAndEnablesWhatTheStacksAllow) {
    addSession([](SessionItem& session, CandidateSessionState&) {
        session.result->origWidth = 12000;
        session.result->origHeight = 800;
    });
    EXPECT_TRUE(showsText("12000\u00d7800 px"));
    QAbstractButton* undo = button(QStringLiteral("Undo last edit"));
    QAbstractButton* redo = button(QStringLiteral("Redo last edit"));
    QAbstractButton* reset = button(QStringLiteral("Reset all edits"));
    ASSERT_TRUE(undo && redo && reset);
    EXPECT_EQ(undo->toolTip(), QStringLiteral("Undo last edit (Ctrl+Z)"));
    EXPECT_EQ(redo->toolTip(), QStringLiteral("Redo last edit (Ctrl+Shift+Z)"));
    EXPECT_FALSE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_FALSE(reset->isEnabled());

    // One undo entry plus a hidden layer enables Undo and Reset All, while Redo stays disabled as
    // long as its stack is empty.
    editState([](CandidateSessionState& s) {
        s.undoStack.push_back(s.makeEditSnapshot());
        s.hiddenLayers = {"sky"};
    });
    EXPECT_TRUE(undo->isEnabled());
    EXPECT_FALSE(redo->isEnabled());
    EXPECT_TRUE(reset->isEnabled());
    // Each header button press must reach the view model exactly once.
    click(undo);
    EXPECT_EQ(calls("undoActiveEdits"), 1u);

    editState([](CandidateSessionState& s) { s.redoStack.push_back(s.makeEditSnapshot()); });
    EXPECT_TRUE(redo->isEnabled());
    click(redo);
    EXPECT_EQ(calls("redoActiveEdits"), 1u);
}

// The panel holds the confirmation, and resetConfirmation returns it only while it is open; Cancel
// dismisses it with no resetAllEdits call, and confirming calls it once and dismisses it.
TEST_F(InspectorPanelTest, ResetAllAsksFirstAndRunsOnceOnlyWhenConfirmed) {
    addSession([](SessionItem&, CandidateSessionState& s) { s.hiddenLayers = {"sky"}; });
    click(QStringLiteral("Reset all edits"));
    QMessageBox* confirmation = panel->resetConfirmation();
    ASSERT_NE(confirmation, nullptr);
    EXPECT_EQ(confirmation->text(), QStringLiteral("Reset all edits?"));
    EXPECT_EQ(confirmation->informativeText(),
              QStringLiteral("This restores the original traced SVG and clears layer, color, text, region, and cut "
                             "edits for this trace."));
    EXPECT_EQ(calls("resetAllEdits"), 0u);

    click(alertButton(confirmation, QStringLiteral("Cancel")));
    EXPECT_EQ(panel->resetConfirmation(), nullptr);
    EXPECT_EQ(calls("resetAllEdits"), 0u);

    click(QStringLiteral("Reset all edits"));
    confirmation = panel->resetConfirmation();
    ASSERT_NE(confirmation, nullptr);
    click(alertButton(confirmation, QStringLiteral("Reset All")));
    EXPECT_EQ(calls("resetAllEdits"), 1u);
    EXPECT_EQ(panel->resetConfirmation(), nullptr);
}

TEST_F(InspectorPanelTest, ATabKeepsItsOwnStateOnlyWhileItStaysShown) {
    addSession();
    showTab(InspectorTab::colorsAndText);
    click(QStringLiteral("+ New"));
    auto* tab = qobject_cast<ColorsAndTextInspectorTab*>(panel->currentTab());
    ASSERT_NE(tab, nullptr);
    ASSERT_TRUE(tab->paletteTokens()->isNewPaletteFormOpen());
    // Typing Brand leaves unsaved text in the open form, the state that must survive a session
    // change but not a tab change.
    QTest::keyClicks(tab->paletteTokens()->newPaletteForm()->nameField(), "Brand");

    // Another session keeps the tab and its open form.
    addSession();
    // Pointer equality shows the same tab object was kept rather than rebuilt.
    EXPECT_EQ(panel->currentTab(), tab);
    EXPECT_TRUE(tab->paletteTokens()->isNewPaletteFormOpen());

    // Leaving the tab and returning builds a new one, so its form is closed and its name field
    // empty.
    showTab(InspectorTab::fabrication);
    showTab(InspectorTab::colorsAndText);
    tab = qobject_cast<ColorsAndTextInspectorTab*>(panel->currentTab());
    ASSERT_NE(tab, nullptr);
    EXPECT_FALSE(tab->paletteTokens()->isNewPaletteFormOpen());
    EXPECT_TRUE(tab->paletteTokens()->newPaletteForm()->nameField()->text().isEmpty());
    // Two sessions confirm the second addSession added one rather than replacing the first.
    EXPECT_EQ(vm.sessions().size(), 2u);
}

// Selecting the first session again keeps the Export tab in the view model, its segment checked
// and its content shown.
TEST_F(InspectorPanelTest, TheChosenTabStaysWhenAnotherSessionIsChosen) {
    const QUuid first = addSession();
    addSession();
    showTab(InspectorTab::exportTab);
    script([&](StudioViewState& s) { s.selectedSessionID = first; });
    EXPECT_EQ(vm.inspectorTab(), InspectorTab::exportTab);
    EXPECT_TRUE(tabSegment("Export")->isChecked());
    EXPECT_TRUE(showsText("Output Metrics"));
}

// The title is found by its exact text; under a dark palette its colour must equal the secondary
// tone and be light, and under the light palette again it must turn darker, so the tone is re-read
// on each palette change.
TEST_F(InspectorPanelTest, TextTonesAreReadAgainWhenTheAppearanceChanges) {
    addSession();
    QLabel* title = nullptr;
    for (QLabel* label : panel->findChildren<QLabel*>())
        if (label->text() == QStringLiteral("Accuracy Controls"))
            title = label;
    ASSERT_NE(title, nullptr);
    const QPalette light = QApplication::palette();
    QPalette dark = light;
    dark.setColor(QPalette::Window, QColor(0x1e, 0x1e, 0x1e));
    dark.setColor(QPalette::WindowText, QColor(0xf2, 0xf2, 0xf2));
    QApplication::setPalette(dark);
    QCoreApplication::processEvents();
    EXPECT_EQ(title->palette().color(QPalette::WindowText), toneColor(Tone::secondary));
    EXPECT_GT(title->palette().color(QPalette::WindowText).lightness(), 128);
    QApplication::setPalette(light);
    QCoreApplication::processEvents();
    EXPECT_LT(title->palette().color(QPalette::WindowText).lightness(), 160);
}

}  // namespace
}  // namespace qv::app::inspector::testing
