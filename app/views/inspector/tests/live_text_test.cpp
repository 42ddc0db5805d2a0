// Live text: the recover and outline buttons, the text rows with their drafts and reverts, and the
// searchable font picker.

#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTest>

#include "app/views/inspector/busy_button.h"
#include "app/views/inspector/colors_and_text_inspector_tab.h"
#include "app/views/inspector/inspector_style.h"
#include "app/views/inspector/live_text_section.h"
#include "app/views/inspector/searchable_font_picker.h"
#include "app/views/inspector/text_node_edit_row.h"
#include "app/views/inspector/tests/inspector_fixture.h"

namespace qv::app::inspector::testing {
namespace {

// The declared family is a CSS-style list whose first name is quoted and in lower case. The
// candidates hold a case duplicate and a family that is not installed. The picker tests below rely
// on this: the current font resolves to "Noto Sans", and the duplicate shows once among the
// matches.
TextNodeInfo textNode(std::int64_t index, const std::string& content, bool backup = false) {
    TextNodeInfo node;
    node.index = index;
    node.content = content;
    node.fontFamily = "\"noto sans\", sans-serif";
    node.fontCandidates = {"Liberation Sans", "liberation sans", "Futura"};
    node.hasRetypeBackup = backup;
    return node;
}

class LiveTextTest : public InspectorTest {
  protected:
    // The installed catalogue has three families, one of which matches the declared family. The
    // Colors & Text tab is made current, so that section() can find the live text section.
    void SetUp() override {
        vm.services().system->fontFamilies = {"Inter", "Noto Sans", "Liberation Sans"};
        addSession();
        showTab(InspectorTab::colorsAndText);
    }
    LiveTextSection* section() const {
        return qobject_cast<ColorsAndTextInspectorTab*>(panel->currentTab())->liveText();
    }
    // Replaces the selected candidate's text nodes. The rows are rebuilt or re-presented from the
    // new list.
    void withTexts(std::vector<TextNodeInfo> texts) {
        editState([&](CandidateSessionState& s) { s.inspection.texts = texts; });
    }
    // at() throws on an index past the rows shown, rather than returning a stale row.
    TextNodeEditRow* row(std::size_t i) const { return section()->rows().at(i); }
    // Clicking the picker opens its popover, which stays null until then and again after it
    // closes.
    FontPopover* openPicker(std::size_t i) {
        click(row(i)->fontPicker());
        return row(i)->fontPicker()->popover();
    }
};

TEST_F(LiveTextTest, WithoutTextOnlyTheRecoverButtonAndTheHintShow) {
    EXPECT_TRUE(showsText("Live Text Elements (0)"));
    EXPECT_TRUE(section()->recoverButton()->isEnabled());
    // With no text nodes, only the outline button is hidden; the recover button stays visible and
    // enabled.
    EXPECT_FALSE(section()->outlineButton()->isVisible());
    EXPECT_TRUE(showsText("No editable text found yet. Run Detect & Recover Text to convert traced lettering into "
                          "editable fonts."));
    click(section()->recoverButton());
    EXPECT_EQ(calls("runLocalRetype"), 1u);
}

TEST_F(LiveTextTest, TheTextButtonsWaitForTracesAndForEveryWholeDocumentOperation) {
    withTexts({textNode(0, "HELLO", true)});
    EXPECT_TRUE(section()->outlineButton()->isVisible());
    // Each case sets one busy flag. The trace and the document-replacing operations all disable
    // the recover, outline and revert buttons. A busy caption appears only on the button whose own
    // operation runs.
    const struct {
        const char* name;
        std::function<void(StudioViewState&)> busy;
        const char* recoverBusyText;
        const char* outlineBusyText;
    } cases[] = {
        {"trace", [](StudioViewState& s) { s.isRunning = true; }, "", ""},
        {"recovery", [](StudioViewState& s) { s.isRunningLocalRetype = true; }, "Detecting & Matching Fonts\u2026", ""},
        {"outlining", [](StudioViewState& s) { s.isOutliningText = true; }, "", "Outlining Text\u2026"},
        {"revert", [](StudioViewState& s) { s.isRevertingText = true; }, "", ""},
        // Operations that also replace the document: starting text work meanwhile would be refused.
        {"preset preview", [](StudioViewState& s) { s.isApplyingPreset = true; }, "", ""},
        {"cut-ready", [](StudioViewState& s) { s.isApplyingCutReady = true; }, "", ""},
        {"region re-trace", [](StudioViewState& s) { s.isRetracingRegion = true; }, "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        script(c.busy);
        EXPECT_FALSE(section()->recoverButton()->isEnabled());
        EXPECT_FALSE(section()->outlineButton()->isEnabled());
        EXPECT_FALSE(row(0)->revertButton()->isEnabled());
        EXPECT_EQ(section()->recoverButton()->busyText(), QString::fromUtf8(c.recoverBusyText));
        EXPECT_EQ(section()->outlineButton()->busyText(), QString::fromUtf8(c.outlineBusyText));
        // Every flag is cleared after each case, so the next case sees only its own flag set.
        script([](StudioViewState& s) {
            s.isRunning = s.isRunningLocalRetype = s.isOutliningText = s.isRevertingText = false;
            s.isApplyingPreset = s.isApplyingCutReady = s.isRetracingRegion = false;
        });
    }
    EXPECT_TRUE(section()->recoverButton()->isEnabled());
    click(section()->outlineButton());
    EXPECT_EQ(calls("outlineAllText"), 1u);
}

// The recover button is drawn in the accent colour only while the new-palette form is closed.
TEST_F(LiveTextTest, TheRecoverButtonStepsBackWhileThePaletteFormIsOpen) {
    const QColor accent = toneColor(Tone::accent);
    EXPECT_EQ(section()->recoverButton()->palette().color(QPalette::Button), accent);
    click(QStringLiteral("+ New"));
    EXPECT_NE(section()->recoverButton()->palette().color(QPalette::Button), accent);
    click(QStringLiteral("Cancel"));
    EXPECT_EQ(section()->recoverButton()->palette().color(QPalette::Button), accent);
}

TEST_F(LiveTextTest, EveryKeystrokeCommitsAndReturnAddsNothing) {
    // Without an id, the label falls back to the index plus one: index 2 gives "Text #3".
    TextNodeInfo node = textNode(2, "Hello");
    node.id.reset();
    withTexts({node});
    EXPECT_TRUE(showsText("Text #3"));
    QLineEdit* field = row(0)->textField();
    EXPECT_EQ(field->accessibleName(), QStringLiteral("Text content for Text #3"));
    EXPECT_EQ(row(0)->fontPicker()->accessibleName(), QStringLiteral("Font family for Text #3"));
    EXPECT_FALSE(row(0)->revertButton()->isVisible());
    field->setFocus();
    QTest::keyClick(field, Qt::Key_End);
    QTest::keyClicks(field, "!!");
    EXPECT_EQ(calls("setTextOverride"), 2u);
    // The last call carries the node index, the field's text and the node's original content. Each
    // of the two "!" keystrokes committed at once.
    EXPECT_EQ(argumentsOf("setTextOverride"), (std::vector<std::string>{"2", "Hello!!", "Hello"}));
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(calls("setTextOverride"), 2u);
    // Cleared: an empty override, not the original back.
    field->selectAll();
    // Deleting everything commits an empty override. An empty text does not restore the original.
    QTest::keyClick(field, Qt::Key_Delete);
    EXPECT_EQ(argumentsOf("setTextOverride"), (std::vector<std::string>{"2", "", "Hello"}));
    EXPECT_TRUE(field->text().isEmpty()) << "the draft stays as typed";
}

TEST_F(LiveTextTest, TheDraftFollowsTheCommittedTextWhenItChangesOtherwise) {
    withTexts({textNode(0, "HELLO")});
    QLineEdit* field = row(0)->textField();
    EXPECT_EQ(field->text(), QStringLiteral("HELLO"));
    // An override changed from outside the field, as by Redo, replaces the draft.
    editState([](CandidateSessionState& s) { s.textOverrides[0] = "HOWDY"; });
    EXPECT_EQ(field->text(), QStringLiteral("HOWDY"));
    // As after an Undo.
    editState([](CandidateSessionState& s) { s.textOverrides.clear(); });
    EXPECT_EQ(field->text(), QStringLiteral("HELLO"));
}

TEST_F(LiveTextTest, RowsOfAnotherCandidateNeverShowThisOnesDraft) {
    withTexts({textNode(0, "HELLO")});
    QTest::keyClicks(row(0)->textField(), "X");
    const std::string firstIdentity = row(0)->identity();
    // Adds a second candidate with copied state and selects it. The row's identity changes, so the
    // row is rebuilt and the typed "X" is dropped.
    script([](StudioViewState& s) {
        SessionItem& session = s.sessions.front();
        CandidateDTO other = session.result->candidates.front();
        other.name = "accurate-1";
        session.result->candidates.push_back(other);
        CandidateSessionState state = session.candidateStates.at("facetor");
        session.candidateStates["accurate-1"] = state;
        session.selectedCandidateIndex = 1;
    });
    EXPECT_NE(row(0)->identity(), firstIdentity);
    EXPECT_EQ(row(0)->textField()->text(), QStringLiteral("HELLO"));
}

TEST_F(LiveTextTest, RevertingShowsOnEveryBackedUpRow) {
    // Rows 0 and 1 have glyph-path backups, and row 2 has none.
    withTexts({textNode(0, "A", true), textNode(1, "B", true), textNode(2, "C", false)});
    click(row(1)->revertButton());
    EXPECT_EQ(argumentsOf("revertTextToPaths"), std::vector<std::string>{"1"});
    // While any revert runs, every backed-up row shows the busy caption, not only the row clicked.
    script([](StudioViewState& s) { s.isRevertingText = true; });
    EXPECT_EQ(row(0)->revertButton()->busyText(), QStringLiteral("Reverting\u2026"));
    EXPECT_EQ(row(1)->revertButton()->busyText(), QStringLiteral("Reverting\u2026"));
    EXPECT_FALSE(row(0)->revertButton()->isEnabled());
    EXPECT_FALSE(row(2)->revertButton()->isVisible());
}

TEST_F(LiveTextTest, ThePickerListsMatchedFamiliesThenTheRestAndMarksTheCurrentOne) {
    withTexts({textNode(0, "HELLO")});
    EXPECT_EQ(row(0)->fontPicker()->currentFont(), QStringLiteral("Noto Sans"));
    FontPopover* popover = openPicker(0);
    ASSERT_NE(popover, nullptr);
    // The popover opens at a fixed 256 by 300.
    EXPECT_EQ(popover->size(), QSize(256, 300));
    // Matched candidates come first, de-duplicated without regard to case: "liberation sans" folds
    // into "Liberation Sans". Installed families follow, leaving out those already matched, so
    // Liberation Sans is not repeated.
    EXPECT_EQ(popover->shownRows(), (QStringList{"# Top Local Retype Matches", "Liberation Sans", "Futura",
                                                 "# Installed Fonts", "Inter", "Noto Sans"}));
    QTest::keyClicks(popover->searchField(), "inter");
    EXPECT_EQ(popover->shownRows(), (QStringList{"# Installed Fonts", "Inter"}));
    // Search ignores case and surrounding whitespace. A section header shows only when a family
    // under it matches.
    popover->searchField()->setText(QStringLiteral("  fut "));
    EXPECT_EQ(popover->shownRows(), (QStringList{"# Top Local Retype Matches", "Futura"}));
    popover->searchField()->setText(QStringLiteral("zapf"));
    EXPECT_TRUE(popover->shownRows().isEmpty());
    EXPECT_TRUE(popover->emptyText()->isVisible());
    // Whitespace alone counts as no filter, so all six rows come back: two headers and four
    // families.
    popover->searchField()->setText(QStringLiteral(" \t "));
    EXPECT_EQ(popover->shownRows().size(), 6);

    // Choosing a family commits it and closes the popover. processEvents lets the close take
    // effect before the check.
    popover->choose(QStringLiteral("Futura"));
    QCoreApplication::processEvents();
    EXPECT_EQ(argumentsOf("setTextFontOverride"), (std::vector<std::string>{"0", "Futura"}));
    EXPECT_EQ(row(0)->fontPicker()->popover(), nullptr);
    // A reopened popover starts with an empty search.
    popover = openPicker(0);
    ASSERT_NE(popover, nullptr);
    EXPECT_TRUE(popover->searchField()->text().isEmpty());
    EXPECT_EQ(popover->shownRows().size(), 6);
    // Escape in the search field closes the popover without choosing.
    QTest::keyClick(popover->searchField(), Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(row(0)->fontPicker()->popover(), nullptr);
}

TEST_F(LiveTextTest, AFamilyChosenByKeyboardIsTheOneListed) {
    withTexts({textNode(0, "HELLO")});
    FontPopover* popover = openPicker(0);
    // "sans" leaves two families, Liberation Sans under the matches and Noto Sans under installed.
    // Space on the list chose the first family, not the header above it.
    QTest::keyClicks(popover->searchField(), "sans");
    QTest::keyClick(popover->searchField(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), popover->list());
    QTest::keyClick(popover->list(), Qt::Key_Space);
    EXPECT_EQ(argumentsOf("setTextFontOverride"), (std::vector<std::string>{"0", "Liberation Sans"}));
}

TEST_F(LiveTextTest, ThousandsOfFamiliesFilterAsTheUserTypes) {
    std::vector<std::string> installed;
    for (int i = 0; i < 5000; ++i) installed.push_back("Family " + std::to_string(i));
    // The view model reads the families once; a fresh one reads this catalogue.
    RecordingStudioViewModel big;
    big.services().system->fontFamilies = installed;
    InspectorPanelView view(big);
    view.resize(kColumnWidth, kColumnHeight);
    view.show();
    SessionItem session = finishedSession();
    // The nodes go into the session's only candidate state before the session is scripted in.
    session.candidateStates.begin()->second.inspection.texts = {textNode(0, "HELLO")};
    big.script([&](StudioViewState& s) {
        s.sessions = {session};
        s.inspectorTab = InspectorTab::colorsAndText;
    });
    auto* tab = qobject_cast<ColorsAndTextInspectorTab*>(view.currentTab());
    SearchableFontPicker* picker = tab->liveText()->rows().at(0)->fontPicker();
    click(picker);
    ASSERT_NE(picker->popover(), nullptr);
    // Two headers, two matched families, and the declared family (not installed) before the 5000.
    EXPECT_EQ(picker->popover()->shownRows().size(), 2 + 2 + 1 + 5000);
    // Typing narrows 5005 families down to one row and its header.
    QTest::keyClicks(picker->popover()->searchField(), "4999");
    EXPECT_EQ(picker->popover()->shownRows(), (QStringList{"# Installed Fonts", "Family 4999"}));
    picker->popover()->close();
}

}  // namespace
}  // namespace qv::app::inspector::testing
