// The inspector's screenshots, captured from the X server in a window of the inspector column's
// size (294 by 800, as the main window gives it), each with a fact read off its pixels.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollArea>
#include <QTest>

#include "app/views/accessibility_theme.h"
#include "app/views/inspector/colors_and_text_inspector_tab.h"
#include "app/views/inspector/cut_preflight_section.h"
#include "app/views/inspector/export_inspector_tab.h"
#include "app/views/inspector/fabrication_inspector_tab.h"
#include "app/views/inspector/inspector_style.h"
#include "app/views/inspector/layer_row.h"
#include "app/views/inspector/layers_inspector_tab.h"
#include "app/views/inspector/live_text_section.h"
#include "app/views/inspector/new_palette_form.h"
#include "app/views/inspector/palette_tokens_section.h"
#include "app/views/inspector/pill_button.h"
#include "app/views/inspector/searchable_font_picker.h"
#include "app/views/inspector/text_node_edit_row.h"
#include "app/views/inspector/tests/inspector_fixture.h"
#include "app/views/testing/x_screen_capture.h"

namespace qv::app::inspector::testing {
namespace {

using namespace qv::app::testing;

// Where the window stands: with room on its left for the font popover.
constexpr QPoint kWindowPosition(760, 60);

// Builds a preset colour with only its hex and its Pantone code and name set.
PresetColorSpec swatch(const std::string& hex, const std::string& code, const std::string& name) {
    PresetColorSpec spec;
    spec.hex = hex;
    spec.pantonePms.code = code;
    spec.pantonePms.name = name;
    return spec;
}

// Every screenshot starts from the same five-layer poster session, 1024 × 768, with one undo
// entry, in a window placed at kWindowPosition.
class InspectorScreenshotsTest : public InspectorTest {
  protected:
    void SetUp() override {
        window->move(kWindowPosition);
        // Only these six families are offered, so the font picker's list is the same on every
        // machine.
        vm.services().system->fontFamilies = {"DejaVu Sans",     "DejaVu Sans Mono", "DejaVu Serif",
                                              "Liberation Mono", "Liberation Sans",  "Liberation Serif"};
        // Five presets are published, so the Cut tab's preset menu has each kind of output to
        // show.
        script([](StudioViewState& s) {
            s.selectedMode = TraceMode::accurate;
            s.availablePresets = {
                {"cricut_vinyl", "Cricut / Vinyl Cutter", "cut", "Weeded vinyl decals with kiss-cut paths", 4, "in", {}},
                {"lightburn_laser", "LightBurn Laser / CNC", "cut", "Closed laser paths at true size", 100, "mm", {}},
                {"screenprint_dtf", "Screen Print / DTF Separations", "print",
                 "Spot-colour plates with a white underbase for dark garments", 10, "in", {}},
                {"embroidery_prep", "Embroidery Digitizing Prep", "stitch", "Flat thread blocks", 4, "in", {}},
                {"journal_patent", "Scientific Journal / USPTO Patent", "figure", "Line figures", 85, "mm", {}}};
        });
        addSession([](SessionItem& session, CandidateSessionState& s) {
            session.title = "poster";
            session.result->origWidth = 1024;
            session.result->origHeight = 768;
            // The lettering layer is both listed and hidden, so one row is drawn in its hidden
            // form.
            s.inspection.layers = {{"background", 1, true, "#f4f1ea"}, {"sky", 4, true, "#1f4e79"},
                                   {"sun", 2, true, "#ff9500"},        {"hills", 7, true, "#34c759"},
                                   {"lettering", 12, false, "#111111"}};
            s.hiddenLayers = {"lettering"};
            s.baseColors = {{"#f4f1ea", 1}, {"#1f4e79", 4}, {"#ff9500", 2}, {"#34c759", 7}, {"#111111", 12}};
            // The inspected colours start equal to the base colours.
            s.inspection.colors = s.baseColors;
            TextNodeInfo text;
            text.content = "HELLO";
            text.fontFamily = "Liberation Sans";
            // The text's family is among its candidates and among the offered families, so the
            // picker has a current row to mark.
            text.fontCandidates = {"Liberation Sans", "DejaVu Sans"};
            text.hasRetypeBackup = true;
            s.inspection.texts = {text};
            s.metrics = {0.9734, 0.85, 0.91, 48'213, 96};
            s.undoStack.push_back(s.makeEditSnapshot());
        });
    }
};

TEST_F(InspectorScreenshotsTest, LayersWithAHiddenLayerAndAHighlightedRow) {
    // Hovering "sky" through the view model highlights its row without a mouse.
    vm.setHoveredLayerID("sky");
    QCoreApplication::processEvents();
    auto* tab = qobject_cast<LayersInspectorTab*>(panel->currentTab());
    ASSERT_NE(tab, nullptr);
    const QImage shot = captureWindow(window.get());
    saveArtifact(shot, "inspector-layers.png");
    // Row 1 is expected to be sky, second in inspection.layers, and the highlighted assertion
    // guards that expectation.
    LayerRow* sky = tab->layers()->rows().at(1);
    ASSERT_TRUE(sky->isHighlighted());
    const QRect row = rectInWindow(sky);
    // Above the row's text, inside its rounded highlight: the accent at 14 % over the window.
    const QColor expected = composed(toneColor(Tone::accent), 0.14, panel->palette().color(QPalette::Window));
    const QColor seen = shot.pixelColor(row.center().x() + 30, row.top() + 1);
    // A distance of up to 6 leaves room for rounding in the blended colour.
    EXPECT_LE(colorDistance(seen, expected), 6) << seen.name().toStdString() << " for " << expected.name().toStdString();
    // The next row, sun, is not highlighted, so the same spot there must be the plain window
    // colour.
    const QRect plain = rectInWindow(tab->layers()->rows().at(2));
    EXPECT_LE(colorDistance(shot.pixelColor(plain.center().x() + 30, plain.top() + 1),
                            panel->palette().color(QPalette::Window)),
              2);
}

TEST_F(InspectorScreenshotsTest, ColorAndTextWithTheLockedPaletteAndItsFormOpen) {
    editState([](CandidateSessionState& s) {
        // The first built-in palette is both selected and made the target, which is the palette
        // lock the pills are checked under.
        s.selectedPaletteID = BrandPalettes::builtInPalettes()[0].id;
        s.targetPalette = BrandPalettes::builtInPalettes()[0].hexes;
        s.inspection.colors = {{"#0a84ff", 4}, {"#ff9500", 2}, {"#34c759", 7}, {"#1c1c1e", 12}};
    });
    showTab(InspectorTab::colorsAndText);
    auto* tab = qobject_cast<ColorsAndTextInspectorTab*>(panel->currentTab());
    ASSERT_NE(tab, nullptr);
    click(QStringLiteral("+ New"));
    NewPaletteForm* form = tab->paletteTokens()->newPaletteForm();
    QTest::keyClicks(form->nameField(), "Acme Brand");
    // The colours field gets mixed separators, a short hex and a value without '#', so the
    // screenshot shows how the open form presents such input.
    QTest::keyClicks(form->colorsField(), "#ABC, 0a84ff;ff3b30 red");
    const QImage shot = captureWindow(window.get());
    saveArtifact(shot, "inspector-color-text.png");
    // Under a palette lock no spot pill is chosen: each one's capsule is the control background,
    // none the accent.
    for (PillButton* pill : tab->paletteTokens()->spotPills()) {
        const QRect capsule = rectInWindow(pill);
        // A capsule's ends are half-circles of radius height / 2, so the column at left + height /
        // 2 passes through the left end's centre, where the fill reaches almost to the top edge.
        const QColor fill = shot.pixelColor(capsule.left() + capsule.height() / 2, capsule.top() + 3);
        SCOPED_TRACE(pill->text().toStdString());
        EXPECT_LE(colorDistance(fill, controlBackgroundColor()), 6) << fill.name().toStdString();
        // Both bounds together mean the pill is drawn unselected, not merely close to the
        // background colour.
        EXPECT_GT(colorDistance(fill, toneColor(Tone::accent)), 60);
    }
}

TEST_F(InspectorScreenshotsTest, CutTabForScreenPrintWithACleanPreflight) {
    // 412 nodes is under the 501 that would ask for attention, and with no issues and readyForCut
    // set the verdict must read Cut & Print Ready.
    editState([](CandidateSessionState& s) {
        s.selectedPresetID = "screenprint_dtf";
        s.physicalWidthText = "12.5";
        s.dxfUnits = "in";
        s.presetColorSpecs = {swatch("#1f4e79", "PMS 2955 C", "Dark Navy"), swatch("#ff9500", "PMS 151 C", "Orange"),
                              swatch("#34c759", "PMS 361 C", "Green")};
        s.presetWarnings = {"White underbase added for dark garments"};
        FabricationAuditDTO audit;
        audit.readyForCut = true;
        audit.totalPaths = 24;
        audit.totalNodes = 412;
        audit.colorCount = 5;
        s.fabricationAudit = audit;
    });
    showTab(InspectorTab::fabrication);
    auto* tab = qobject_cast<FabricationInspectorTab*>(panel->currentTab());
    ASSERT_NE(tab, nullptr);
    // Scrolls the preflight section into view so it is within the captured pixels.
    tab->ensureWidgetVisible(tab->preflight(), 0, 0);
    const QImage shot = captureWindow(window.get());
    saveArtifact(shot, "inspector-cut.png");
    EXPECT_EQ(tab->preflight()->verdict()->text(), QStringLiteral("Cut & Print Ready"));
    // The seal is drawn in the success colour of the theme.
    EXPECT_TRUE(anyPixelNear(shot, rectInWindow(tab->preflight()->verdictSymbol()), WCAGStatusColors::successText(), 8));
    // The warning colour must be absent too, so a seal drawn in both colours is caught.
    EXPECT_FALSE(anyPixelNear(shot, rectInWindow(tab->preflight()->verdictSymbol()), WCAGStatusColors::warningText(), 8));
}

// This fixture's session never sets hasTimelapse, so the button is checked in the form it takes
// without one.
TEST_F(InspectorScreenshotsTest, ExportTabWithoutATimelapse) {
    showTab(InspectorTab::exportTab);
    auto* tab = qobject_cast<ExportInspectorTab*>(panel->currentTab());
    ASSERT_NE(tab, nullptr);
    const QImage shot = captureWindow(window.get());
    saveArtifact(shot, "inspector-export.png");
    const QRect timelapse = rectInWindow(tab->files()->timelapseButton());
    // A point 3 px inside the leading edge, clear of any text, must be the plain control
    // background; the note check below uses a tolerance of 40 to allow for antialiased glyph
    // edges.
    EXPECT_LE(colorDistance(shot.pixelColor(timelapse.left() + 3, timelapse.center().y()), controlBackgroundColor()), 6);
    // The note is drawn in the tertiary tone at the button's trailing end.
    EXPECT_TRUE(anyPixelNear(shot, timelapse.adjusted(timelapse.width() / 2, 0, 0, 0), toneColor(Tone::tertiary), 40));
}

TEST_F(InspectorScreenshotsTest, FontPickerOpenBesideItsRow) {
    showTab(InspectorTab::colorsAndText);
    auto* tab = qobject_cast<ColorsAndTextInspectorTab*>(panel->currentTab());
    ASSERT_NE(tab, nullptr);
    TextNodeEditRow* row = tab->liveText()->rows().at(0);
    // Brings the first text row into view with a 40 px margin before opening its picker.
    tab->ensureWidgetVisible(row, 0, 40);
    click(row->fontPicker());
    FontPopover* popover = row->fontPicker()->popover();
    ASSERT_NE(popover, nullptr);
    // The popover must lie wholly left of the button's global left edge.
    EXPECT_LT(popover->geometry().right(), row->fontPicker()->mapToGlobal(QPoint(0, 0)).x())
        << "it opens at the button's leading side";
    // The popover stands outside the window, so the screen is captured over the union of both
    // frames with an 8 px margin.
    const QRect area = popover->frameGeometry().united(window->frameGeometry()).adjusted(-8, -8, 8, 8);
    const QImage shot = captureScreen(area);
    saveArtifact(shot, "font-picker.png");
    // The current family's row carries the accent at 12 %.
    const QModelIndex current = popover->list()->model()->index(1, 0);
    // visualRect is in viewport coordinates; mapping through the viewport's global origin and
    // subtracting the area's top left gives coordinates within the shot.
    const QRect currentRow = popover->list()->visualRect(current).translated(
        popover->list()->viewport()->mapToGlobal(QPoint(0, 0)) - area.topLeft());
    const QColor tint = composed(toneColor(Tone::accent), 0.12, popover->palette().color(QPalette::Window));
    EXPECT_TRUE(anyPixelNear(shot, currentRow, tint, 8)) << popover->shownRows().join(QLatin1Char('|')).toStdString();
    // Closing the popover keeps it from staying on screen after the test.
    popover->close();
}

}  // namespace
}  // namespace qv::app::inspector::testing
