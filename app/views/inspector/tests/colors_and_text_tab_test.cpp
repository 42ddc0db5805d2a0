// The Color & Text tab's palette and tokens, its colour list and the swap rows.

#include <QClipboard>
#include <QColorDialog>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include "app/views/inspector/color_swap_row.h"
#include "app/views/inspector/colors_and_text_inspector_tab.h"
#include "app/views/inspector/new_palette_form.h"
#include "app/views/inspector/palette_tokens_section.h"
#include "app/views/inspector/pill_button.h"
#include "app/views/inspector/swatch_dot.h"
#include "app/views/inspector/swatches_section.h"
#include "app/views/inspector/tests/inspector_fixture.h"

namespace qv::app::inspector::testing {
namespace {

// The id that picking the palette picker's entry at index 1 is expected to store.
const QUuid kSystemColors("11111111-1111-1111-1111-111111111111");

// Builds count distinct entries whose hex is i*16 in six hex digits and whose usage count is i+1;
// e.g. i = 2 gives "#000020" used 3 times.
std::vector<ColorEntry> colours(int count) {
    std::vector<ColorEntry> entries;
    for (int i = 0; i < count; ++i) entries.push_back({QStringLiteral("#%1").arg(i * 16, 6, 16, QLatin1Char('0')).toStdString(), i + 1});
    return entries;
}

// Each test starts with one session shown on the Color & Text tab; the accessors reach its
// sections through the panel's current tab, so they only work while that tab is shown.
class ColorsAndTextTest : public InspectorTest {
  protected:
    void SetUp() override {
        addSession();
        showTab(InspectorTab::colorsAndText);
    }
    ColorsAndTextInspectorTab* tab() const { return qobject_cast<ColorsAndTextInspectorTab*>(panel->currentTab()); }
    PaletteTokensSection* palette() const { return tab()->paletteTokens(); }
    NewPaletteForm* form() const { return palette()->newPaletteForm(); }
    // An empty result means no pill is checked, which is what the lock test expects.
    std::vector<std::string> selectedPills() const {
        std::vector<std::string> selected;
        for (PillButton* pill : palette()->spotPills())
            if (pill->isChecked())
                selected.push_back(pill->text().toStdString());
        return selected;
    }
    // Locks by writing the palette's id and hexes straight into the session state, without going
    // through the view model.
    void lockTo(const BrandPalette& palette) {
        editState([&](CandidateSessionState& s) {
            s.selectedPaletteID = palette.id;
            s.targetPalette = palette.hexes;
        });
    }
    // Clears first, then types key by key, so the form reacts to each edit as it would to a user
    // typing.
    void typeColours(const QString& text) {
        form()->colorsField()->clear();
        QTest::keyClicks(form()->colorsField(), text);
    }
    // Filters on visibility because the form may keep hidden dots among its children.
    std::vector<std::optional<QColor>> previewColours() const {
        std::vector<std::optional<QColor>> shown;
        for (SwatchDot* dot : form()->findChildren<SwatchDot*>())
            if (dot->isVisibleTo(form()))
                shown.push_back(dot->color());
        return shown;
    }
    // Null when the list is read-only or the hex isn't among the shown rows.
    ColorSwapRow* swapRow(const std::string& hex) const {
        for (ColorSwapRow* row : tab()->swatches()->swapRows())
            if (row->baseHex() == hex)
                return row;
        return nullptr;
    }
};

// With no limit the Auto pill is checked; a lock with no limit checks no pill, shows the paused
// notice and swaps the swap rows for read-only ones.
TEST_F(ColorsAndTextTest, ThePillsShowTheLimitAndNoneWhileAPaletteIsLocked) {
    EXPECT_EQ(selectedPills(), std::vector<std::string>{"Auto"});
    EXPECT_FALSE(shows(QStringLiteral("Reset")));
    editState([](CandidateSessionState& s) { s.maxColors = 4; });
    EXPECT_EQ(selectedPills(), std::vector<std::string>{"4"});
    EXPECT_TRUE(shows(QStringLiteral("Reset")));
    lockTo(BrandPalettes::builtInPalettes()[0]);
    editState([](CandidateSessionState& s) { s.maxColors.reset(); });
    EXPECT_TRUE(selectedPills().empty());
    EXPECT_TRUE(showsText("Individual swatch edits are paused while Brand Palette, Spot Limit, Monochrome, or CSS "
                          "Variables is active."));
    EXPECT_TRUE(tab()->swatches()->swapRows().empty()) << "read-only rows under a lock";
    // The first built-in palette is expected to be listed as System Colors.
    EXPECT_EQ(palette()->palettePicker()->currentText(), QStringLiteral("System Colors"));
    EXPECT_EQ(button(QStringLiteral("Limit to 6 spot colors"))->accessibleName(),
              QStringLiteral("Limit to 6 spot colors"));
}

TEST_F(ColorsAndTextTest, ASpotLimitUnderALockEndsTheLockAutoIncluded) {
    // The assertions below read state() after clicks, so the fake must carry the calls through to
    // the state rather than only record them.
    vm.forwardCalls = true;
    for (const char* pill : {"Limit to 6 spot colors", "Automatic spot color count"}) {
        SCOPED_TRACE(pill);
        lockTo(BrandPalettes::builtInPalettes()[0]);
        click(QString::fromUtf8(pill));
        EXPECT_FALSE(state().targetPalette.has_value());
        EXPECT_FALSE(state().selectedPaletteID.has_value());
        EXPECT_EQ(palette()->palettePicker()->currentText(), QStringLiteral("No Palette Lock"));
    }
    // The Auto pill ran last in the loop, so no limit remains.
    EXPECT_EQ(state().maxColors, std::nullopt);
    lockTo(BrandPalettes::builtInPalettes()[0]);
    click(QStringLiteral("Limit to 6 spot colors"));
    EXPECT_EQ(state().maxColors, 6);
    EXPECT_EQ(selectedPills(), std::vector<std::string>{"6"});

    // A palette chosen under a limit ends the limit.
    palette()->palettePicker()->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, so the test emits it to act like a user's pick.
    emit palette()->palettePicker()->activated(1);
    EXPECT_EQ(state().selectedPaletteID, kSystemColors);
    EXPECT_EQ(state().maxColors, std::nullopt);
    EXPECT_TRUE(selectedPills().empty());
}

TEST_F(ColorsAndTextTest, TheColoursFieldPreviewsWhatItHoldsAndListsWhatItIgnores) {
    click(QStringLiteral("+ New"));
    ASSERT_TRUE(palette()->isNewPaletteFormOpen());
    EXPECT_EQ(named<QPushButton>(QStringLiteral("Cancel"))->text(), QStringLiteral("Cancel"));

    typeColours(QStringLiteral("#ABC, 0a84ff;ff3b30 red"));
    // "#ABC" expands each digit to aa bb cc, and "0a84ff" shows the '#' is optional; commas,
    // semicolons and spaces all split entries.
    EXPECT_EQ(previewColours(), (std::vector<std::optional<QColor>>{QColor(0xaa, 0xbb, 0xcc), QColor(0x0a, 0x84, 0xff),
                                                                     QColor(0xff, 0x3b, 0x30)}));
    EXPECT_TRUE(showsText("3 colors"));
    EXPECT_TRUE(showsText("Ignored invalid hex: red"));
    EXPECT_TRUE(form()->saveButton()->isEnabled());

    typeColours(QStringLiteral("#fff #FFFFFF"));
    // "#fff" and "#FFFFFF" are the same colour, so the preview keeps one dot and the count reads
    // singular.
    EXPECT_EQ(previewColours().size(), 1u);
    EXPECT_TRUE(showsText("1 color"));

    // A space ends an entry: the lone "#" is ignored and the digits after it are a colour.
    typeColours(QStringLiteral("# 123456"));
    EXPECT_EQ(previewColours(), std::vector<std::optional<QColor>>{QColor(0x12, 0x34, 0x56)});
    EXPECT_TRUE(showsText("Ignored invalid hex: #"));

    // None of these holds a valid entry: a doubled '#', a non-hex digit, four digits (neither
    // three nor six), and two bad entries; so the preview is empty and Save stays off.
    for (const QString& bad : {QStringLiteral("##123456"), QStringLiteral("#12345g"), QStringLiteral("#1234"),
                               QStringLiteral("red, #12345")}) {
        SCOPED_TRACE(bad.toStdString());
        typeColours(bad);
        EXPECT_TRUE(previewColours().empty());
        EXPECT_TRUE(showsText("Enter comma-separated #RRGGBB hexes"));
        EXPECT_FALSE(form()->saveButton()->isEnabled());
    }
    // Both ignored entries of the last input are shown together on one line.
    EXPECT_TRUE(showsText("Ignored invalid hex: red, #12345"));
    // An empty field shows the prompt and leaves Save disabled.
    typeColours({});
    EXPECT_TRUE(showsText("Enter comma-separated #RRGGBB hexes"));
    EXPECT_FALSE(form()->saveButton()->isEnabled());
}

// 70 distinct hexes are cut to the first 64, and the line counts the rest: 70 - 64 = 6.
TEST_F(ColorsAndTextTest, APastedListKeepsSixtyFourColoursAndSaysWhatItLeftOut) {
    click(QStringLiteral("+ New"));
    QStringList many;
    for (int i = 0; i < 70; ++i) many.append(QStringLiteral("#%1").arg(i, 6, 16, QLatin1Char('0')));
    // setText puts the whole list in with one edit instead of 600-odd keystrokes.
    form()->colorsField()->setText(many.join(QLatin1Char(',')));
    EXPECT_EQ(previewColours().size(), 64u);
    EXPECT_TRUE(showsText("Ignored beyond 64 colors: 6 more"));
    EXPECT_TRUE(showsText("64 colors"));
}

TEST_F(ColorsAndTextTest, SavingMakesTheNamedPaletteAppliesItAndClosesTheForm) {
    const struct {
        QString typed;
        std::string stored;
    } names[] = {{QStringLiteral("   "), "Custom Palette"},
                 {QStringLiteral("A") + QString(70, QLatin1Char('b')), "A" + std::string(63, 'b')}};
    for (const auto& name : names) {
        click(QStringLiteral("+ New"));
        form()->nameField()->setText(name.typed);
        typeColours(QStringLiteral("#112233, 445566"));
        click(form()->saveButton());
        // A saved palette is appended, so it is the store's last entry and the picker's last item.
        const BrandPalette& saved = vm.paletteStore().palettes().back();
        EXPECT_EQ(saved.name, name.stored);
        EXPECT_EQ(saved.hexes, (std::vector<std::string>{"#112233", "#445566"}));
        // applyBrandPalette receives the stored name, not the typed one.
        EXPECT_EQ(argumentsOf("applyBrandPalette"), std::vector<std::string>{name.stored});
        EXPECT_FALSE(palette()->isNewPaletteFormOpen());
        EXPECT_EQ(palette()->palettePicker()->itemText(palette()->palettePicker()->count() - 1),
                  QString::fromStdString(name.stored));
    }
}

// Escape and Cancel both close the form, and reopening it shows empty fields.
TEST_F(ColorsAndTextTest, EscapeOrCancelClosesTheFormEmpty) {
    click(QStringLiteral("+ New"));
    QTest::keyClicks(form()->nameField(), "Brand");
    QTest::keyClick(form()->nameField(), Qt::Key_Escape);
    EXPECT_FALSE(palette()->isNewPaletteFormOpen());
    click(QStringLiteral("+ New"));
    EXPECT_TRUE(form()->nameField()->text().isEmpty());
    QTest::keyClicks(form()->colorsField(), "#fff");
    click(QStringLiteral("Cancel"));
    EXPECT_FALSE(palette()->isNewPaletteFormOpen());
    // Still three palettes: neither way of closing saved anything.
    EXPECT_EQ(vm.paletteStore().palettes().size(), 3u);
}

// The trash button shows only for a custom palette that is also the current lock; no built-in
// shows it.
TEST_F(ColorsAndTextTest, OnlyTheLockedCustomPaletteCanBeDeletedAndDeletingItUnlocks) {
    for (const BrandPalette& builtIn : BrandPalettes::builtInPalettes()) {
        lockTo(builtIn);
        EXPECT_FALSE(palette()->trashButton()->isVisible()) << builtIn.name;
    }
    // Copied out of the store because the entry is deleted later in the test.
    const BrandPalette custom = *vm.paletteStore().addPalette("Acme", "#123456");
    EXPECT_FALSE(palette()->trashButton()->isVisible()) << "not the lock";
    lockTo(custom);
    ASSERT_TRUE(palette()->trashButton()->isVisible());
    EXPECT_EQ(palette()->trashButton()->accessibleName(), QStringLiteral("Delete custom palette Acme"));

    click(palette()->trashButton());
    QMessageBox* question = palette()->deletionConfirmation();
    ASSERT_NE(question, nullptr);
    EXPECT_EQ(question->text(), QStringLiteral("Delete \"Acme\"?"));
    // Cancelling the confirmation leaves all four palettes.
    click(alertButton(question, QStringLiteral("Cancel")));
    EXPECT_EQ(vm.paletteStore().palettes().size(), 4u);

    click(palette()->trashButton());
    click(alertButton(palette()->deletionConfirmation(), QStringLiteral("Delete")));
    EXPECT_EQ(vm.paletteStore().palettes().size(), 3u);
    // Deleting the locked palette asks the view model to apply no palette.
    EXPECT_EQ(argumentsOf("applyBrandPalette"), std::vector<std::string>{"none"});
    // The fake did not unlock: a lock on a palette gone matches no entry and offers no trash.
    EXPECT_EQ(palette()->palettePicker()->currentIndex(), -1);
    EXPECT_FALSE(palette()->trashButton()->isVisible());
}

// The list caps at eight rows until expanded, and the toggle appears only past eight.
TEST_F(ColorsAndTextTest, EightColoursShowWholeAndNineOfferToShowAll) {
    editState([](CandidateSessionState& s) { s.baseColors = colours(8); });
    EXPECT_EQ(tab()->swatches()->swapRows().size(), 8u);
    EXPECT_FALSE(tab()->swatches()->showAllButton()->isVisible());
    // Nine colours still build eight rows, while the header counts all nine.
    editState([](CandidateSessionState& s) { s.baseColors = colours(9); });
    EXPECT_EQ(tab()->swatches()->swapRows().size(), 8u);
    EXPECT_TRUE(showsText("Palette (9)"));
    ASSERT_TRUE(shows(QStringLiteral("Show all 9 colors")));
    click(QStringLiteral("Show all 9 colors"));
    EXPECT_EQ(tab()->swatches()->swapRows().size(), 9u);
    ASSERT_TRUE(shows(QStringLiteral("Show fewer")));
    // Shrunk back to 8, the list shows all and offers nothing.
    editState([](CandidateSessionState& s) { s.baseColors = colours(8); });
    EXPECT_FALSE(tab()->swatches()->showAllButton()->isVisible());
}

// Reset Swatches needs an override and no brand rule; turning on CSS variables hides it and leaves
// only the general Reset, which resets the brand colour rules.
TEST_F(ColorsAndTextTest, ResetSwatchesNeedsAnOverrideAndNoBrandRule) {
    EXPECT_FALSE(shows(QStringLiteral("Reset Swatches")));
    editState([](CandidateSessionState& s) { s.colorOverrides["#1F4E79"] = "#ff0000"; });
    EXPECT_TRUE(shows(QStringLiteral("Reset Swatches")));
    editState([](CandidateSessionState& s) { s.useCSSVars = true; });
    EXPECT_FALSE(shows(QStringLiteral("Reset Swatches")));
    click(QStringLiteral("Reset"));
    EXPECT_EQ(calls("resetBrandColorRules"), 1u);
    editState([](CandidateSessionState& s) { s.useCSSVars = false; });
    click(QStringLiteral("Reset Swatches"));
    EXPECT_EQ(calls("resetSwatchOverridesOnly"), 1u);
}

TEST_F(ColorsAndTextTest, AReadOnlyRowCopiesItsHexInUpperCase) {
    editState([](CandidateSessionState& s) {
        // Monochrome turns the list read-only, so it shows the inspected colours rather than the
        // candidate's own.
        s.monochromeCurrentColor = true;
        s.inspection.colors = {{"#0a84ff", 12}};
    });
    // U+00D7 is the multiplication sign, so the row reads ×12.
    EXPECT_TRUE(showsText("\u00d712"));
    click(QStringLiteral("#0A84FF"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("#0A84FF"));
    // The toast gets its message, the kind "success" and a third argument of none.
    EXPECT_EQ(argumentsOf("showToast"), (std::vector<std::string>{"Copied #0A84FF", "success", "none"}));
}

TEST_F(ColorsAndTextTest, ASwapRowShowsTheColourInEffectAndResetsIt) {
    ColorSwapRow* row = swapRow("#1F4E79");
    ASSERT_NE(row, nullptr);
    // The base hex and its count of 3 come from the fixture's session.
    EXPECT_EQ(row->accessibleName(), QStringLiteral("Color #1F4E79, used 3 times"));
    EXPECT_EQ(row->well()->accessibleName(), QStringLiteral("Pick replacement color for #1F4E79"));
    EXPECT_FALSE(row->resetButton()->isVisible());
    editState([](CandidateSessionState& s) { s.colorOverrides["#1F4E79"] = "#ff0000"; });
    // The copy button and the well show the override in effect, upper-cased, while the row keeps
    // the base hex as its identity.
    EXPECT_EQ(row->copyButton()->text(), QStringLiteral("#FF0000"));
    EXPECT_EQ(row->well()->accessibleDescription(), QStringLiteral("#FF0000"));
    EXPECT_EQ(row->well()->shownColor(), QColor(255, 0, 0));
    ASSERT_TRUE(row->resetButton()->isVisible());
    EXPECT_EQ(row->resetButton()->accessibleName(), QStringLiteral("Reset swatch to #1F4E79"));
    click(row->copyButton());
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("#FF0000"));
    click(row->resetButton());
    // Reset sets the override back to the base hex rather than removing it.
    EXPECT_EQ(argumentsOf("setColorOverride"), (std::vector<std::string>{"#1F4E79", "#1F4E79"}));
}

// The panel opens on the traced colour without alpha, and each colour change is sent as an
// override at once, in lower case.
TEST_F(ColorsAndTextTest, TheColourPanelReplacesTheTracedColourAsItIsDragged) {
    ColorSwapRow* row = swapRow("#1F4E79");
    click(row->well());
    QColorDialog* panelOfColours = row->colorPanel();
    ASSERT_NE(panelOfColours, nullptr);
    EXPECT_FALSE(panelOfColours->testOption(QColorDialog::ShowAlphaChannel));
    EXPECT_EQ(panelOfColours->currentColor(), QColor(0x1f, 0x4e, 0x79));
    panelOfColours->setCurrentColor(QColor(255, 0, 0));
    EXPECT_EQ(argumentsOf("setColorOverride"), (std::vector<std::string>{"#1F4E79", "#ff0000"}));
    panelOfColours->close();
}

// Forty updates 50 ms apart make one render and one undo step, once the updates stop for long
// enough.
TEST_F(ColorsAndTextTest, ADragThroughThePanelIsOneUndoStepAndOneRender) {
    vm.forwardCalls = true;
    auto& clock = *vm.services().clock;
    auto& engine = *vm.services().engine;
    ColorSwapRow* row = swapRow("#1F4E79");
    click(row->well());
    // Counted after the panel opens, so only the drag's renders are measured.
    const std::size_t rendersBefore = engine.edits.calls.size();
    // Two seconds of updates 50 ms apart.
    for (int step = 0; step < 40; ++step) {
        // The last step, 39, gives red 234, which is 0xea, the override checked below.
        row->colorPanel()->setCurrentColor(QColor(step * 6, 0, 0));
        clock.advance(std::chrono::milliseconds(50));
    }
    EXPECT_EQ(engine.edits.calls.size(), rendersBefore) << "no render while the drag goes on";
    // Now 130 ms have passed since the last update and the render fires; no 50 ms gap during the
    // drag was enough.
    clock.advance(std::chrono::milliseconds(80));
    EXPECT_EQ(engine.edits.calls.size(), rendersBefore + 1);
    EXPECT_EQ(state().undoStack.size(), 1u);
    EXPECT_EQ(state().colorOverrides.at("#1F4E79"), "#ea0000");
    // A pick well after the drag is a step of its own.
    clock.advance(std::chrono::milliseconds(900));
    // 900 ms after the drag's render, this pick opens a second undo step.
    row->colorPanel()->setCurrentColor(QColor(0, 0, 255));
    EXPECT_EQ(state().undoStack.size(), 2u);
    row->colorPanel()->close();
}

}  // namespace
}  // namespace qv::app::inspector::testing
