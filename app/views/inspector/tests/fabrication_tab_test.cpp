// The Cut tab: the physical size, the presets and their options, the preflight summary, the
// staged cut optimisation and the maker exports.

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

#include "app/views/inspector/busy_button.h"
#include "app/views/inspector/cut_optimization_section.h"
#include "app/views/inspector/cut_preflight_section.h"
#include "app/views/inspector/disclosure_group.h"
#include "app/views/inspector/fabrication_inspector_tab.h"
#include "app/views/inspector/maker_exports_section.h"
#include "app/views/inspector/segmented_control.h"
#include "app/views/inspector/shop_preset_section.h"
#include "app/views/inspector/switch_toggle.h"
#include "app/views/inspector/tests/inspector_fixture.h"

namespace qv::app::inspector::testing {
namespace {

// Five presets in picker order; index 3 is embroidery_prep, which the picker test relies on.
std::vector<PresetInfo> presets() {
    return {{"cricut_vinyl", "Cricut / Vinyl Cutter", "cut", "Weeded vinyl decals", 4, "in", {}},
            {"lightburn_laser", "LightBurn Laser / CNC", "cut", "Laser paths", 100, "mm", {}},
            {"screenprint_dtf", "Screen Print / DTF Separations", "print", "Spot plates", 10, "in", {}},
            {"embroidery_prep", "Embroidery Digitizing Prep", "stitch", "Thread blocks", 4, "in", {}},
            {"journal_patent", "Scientific Journal / USPTO Patent", "figure", "Line figures", 85, "mm", {}}};
}

// A ready audit whose only varying field is the node count; the verdict test shows 500 nodes still
// pass and 501 need attention.
FabricationAuditDTO audit(std::int64_t nodes) {
    FabricationAuditDTO audit;
    audit.readyForCut = true;
    audit.totalPaths = 12;
    audit.totalNodes = nodes;
    audit.colorCount = 3;
    return audit;
}

PresetColorSpec spec(int i) {
    PresetColorSpec spec;
    // Entry 0 carries a hex that can't be parsed, so every list includes one bad colour; all
    // entries share the PMS code the swatch test counts.
    spec.hex = i == 0 ? "not a colour" : "#1d3557";
    spec.pantonePms.code = "PMS 2965 C";
    spec.pantonePms.name = "Navy " + std::to_string(i);
    return spec;
}

// Presets go in before the session and the tab are set up, so the picker has them from the start;
// the session begins with a ready 100-node audit.
class FabricationTabTest : public InspectorTest {
  protected:
    void SetUp() override {
        script([](StudioViewState& s) { s.availablePresets = presets(); });
        addSession([](SessionItem&, CandidateSessionState& s) { s.fabricationAudit = audit(100); });
        showTab(InspectorTab::fabrication);
    }
    FabricationInspectorTab* tab() const { return qobject_cast<FabricationInspectorTab*>(panel->currentTab()); }
    ShopPresetSection* presetSection() const { return tab()->presets(); }
    CutPreflightSection* preflight() const { return tab()->preflight(); }
    CutOptimizationSection* optimization() const { return tab()->optimization(); }
    // Empty when the line is hidden, so the blank cases can expect "".
    QString widthLine() const {
        return presetSection()->widthLine()->isVisible() ? presetSection()->widthLine()->text() : QString();
    }
    void choosePreset(const std::string& id) {
        editState([&](CandidateSessionState& s) { s.selectedPresetID = id; });
    }
};

// Only a finite positive number counts, so a decimal comma, inf, nan, zero and negatives are
// refused; the height keeps the fixture's 4:3 ratio, e.g. 12.5 × 0.75 = 9.375 shown as 9.4.
TEST_F(FabricationTabTest, OnlyAPositiveNumberIsAWidthAndItGivesTheOutputSize) {
    const struct {
        const char* typed;
        const char* line;
    } cases[] = {
        {" 12.5 ", "Output: 12.5 \u00d7 9.4 mm"}, {"1e2", "Output: 100.0 \u00d7 75.0 mm"},
        {"10", "Output: 10.0 \u00d7 7.5 mm"},     {"3,5", "Enter a positive number"},
        {"inf", "Enter a positive number"},        {"nan", "Enter a positive number"},
        {"0", "Enter a positive number"},          {"-2", "Enter a positive number"},
        {"", ""},                                  {"   ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        editState([&](CandidateSessionState& s) { s.physicalWidthText = c.typed; });
        EXPECT_EQ(widthLine(), QString::fromUtf8(c.line));
    }
    EXPECT_EQ(presetSection()->widthField()->placeholderText(), QStringLiteral("e.g. 85"));
    // The placeholder follows the units: millimetres suggest 85, inches 3.5.
    editState([](CandidateSessionState& s) { s.dxfUnits = "in"; });
    EXPECT_EQ(presetSection()->widthField()->placeholderText(), QStringLiteral("e.g. 3.5"));
}

// Each keystroke writes once, so typing "85" writes twice, and the field keeps what was typed.
TEST_F(FabricationTabTest, TypingAWidthWritesEachEditAndKeepsTheFieldAsTyped) {
    QLineEdit* field = presetSection()->widthField();
    QTest::keyClicks(field, "85");
    EXPECT_EQ(calls("updateExportOptions"), 2u);
    EXPECT_EQ(argumentsOf("updateExportOptions"), (std::vector<std::string>{"85", "none", "none", "none"}));
    EXPECT_EQ(field->text(), QStringLiteral("85"));
    click(named<SegmentedControl>(QStringLiteral("Physical output units"))->segmentButton(QStringLiteral("in")));
    // The units segment writes only the units; the other options go as none.
    EXPECT_EQ(argumentsOf("updateExportOptions"), (std::vector<std::string>{"none", "in", "none", "none"}));
}

// Each preset shows its own extras: embroidery and screen print get a colour stepper with their
// own name and cap, only screen print gets the underbase, and only the journal preset gets
// Variant.
TEST_F(FabricationTabTest, EachPresetShowsItsOwnOptions) {
    EXPECT_TRUE(showsText("Weeded vinyl decals"));
    EXPECT_FALSE(presetSection()->colorStepper()->isVisible());
    EXPECT_FALSE(shows(QStringLiteral("White Underbase Plate")));
    EXPECT_FALSE(shows(QStringLiteral("Variant")));

    choosePreset("embroidery_prep");
    editState([](CandidateSessionState& s) { s.presetMaxColors = 6; });
    QSpinBox* stepper = presetSection()->colorStepper();
    ASSERT_TRUE(stepper->isVisible());
    EXPECT_EQ(stepper->accessibleName(), QStringLiteral("Max Threads"));
    EXPECT_EQ(stepper->maximum(), 12);
    EXPECT_EQ(stepper->value(), 6);

    choosePreset("screenprint_dtf");
    editState([](CandidateSessionState& s) { s.presetMaxColors = 12; });
    EXPECT_EQ(stepper->accessibleName(), QStringLiteral("Max Inks"));
    // Screen print caps inks at 8, so a stored 12 shows as 8 and one step down sends 7.
    EXPECT_EQ(stepper->value(), 8) << "a stored 12 shows clamped";
    stepper->stepDown();
    EXPECT_EQ(argumentsOf("updatePresetOptions"), (std::vector<std::string>{"none", "7", "none", "none", "none"}));
    EXPECT_TRUE(shows(QStringLiteral("White Underbase Plate")));
    ASSERT_TRUE(shows(QStringLiteral("Underbase Choke")));
    EXPECT_TRUE(showsText("0.5 pt"));
    QSlider* choke = presetSection()->chokeSlider();
    // Sixteen positions; 0.5 pt sits at position 5, so one step up sends 0.6 pt.
    EXPECT_EQ(choke->maximum() - choke->minimum() + 1, 16);
    EXPECT_EQ(choke->value(), 5);
    choke->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(argumentsOf("updatePresetOptions"), (std::vector<std::string>{"none", "none", "none", "0.600000", "none"}));
    editState([](CandidateSessionState& s) { s.presetIncludeUnderbase = false; });
    // Turning the underbase off hides its choke slider.
    EXPECT_FALSE(shows(QStringLiteral("Underbase Choke")));

    choosePreset("journal_patent");
    auto* variant = named<SegmentedControl>(QStringLiteral("Variant"));
    ASSERT_NE(variant, nullptr);
    EXPECT_EQ(variant->currentValue(), QStringLiteral("journal"));
    click(variant->segmentButton(QStringLiteral("patent")));
    EXPECT_EQ(argumentsOf("updatePresetOptions"), (std::vector<std::string>{"none", "none", "none", "none", "patent"}));

    // An unknown id hides the stepper and leaves the picker with no selection.
    choosePreset("unknown_preset");
    EXPECT_FALSE(presetSection()->colorStepper()->isVisible());
    EXPECT_EQ(presetSection()->presetPicker()->currentIndex(), -1);
}

// The picker writes only the preset id and keeps showing the state's preset until the state
// changes.
TEST_F(FabricationTabTest, ChoosingAPresetWritesOnlyItsId) {
    QComboBox* picker = presetSection()->presetPicker();
    EXPECT_EQ(picker->currentText(), QStringLiteral("Cricut / Vinyl Cutter"));
    picker->setCurrentIndex(3);
    emit picker->activated(3);
    EXPECT_EQ(argumentsOf("updatePresetOptions"),
              (std::vector<std::string>{"embroidery_prep", "none", "none", "none", "none"}));
    EXPECT_EQ(picker->currentText(), QStringLiteral("Cricut / Vinyl Cutter")) << "the picker shows the state";
}

// Preview waits while a preset applies, a run or a cut-ready apply goes on, or a local retype
// runs; the bundle waits only for a file export.
TEST_F(FabricationTabTest, PreviewAndBundleWaitForWhatWouldConflict) {
    BusyButton* preview = presetSection()->previewButton();
    QPushButton* bundle = presetSection()->bundleButton();
    click(preview);
    click(bundle);
    EXPECT_EQ(calls("applySelectedPresetPreview"), 1u);
    EXPECT_EQ(calls("exportSelectedPresetBundle"), 1u);
    script([](StudioViewState& s) { s.isApplyingPreset = true; });
    EXPECT_EQ(preview->busyText(), QStringLiteral("Applying Preset\u2026"));
    EXPECT_FALSE(preview->isEnabled());
    EXPECT_TRUE(bundle->isEnabled());
    // The unary + turns each capture-free lambda into a function pointer, so the braced list has a
    // single element type.
    for (auto busy : {+[](StudioViewState& s) { s.isRunning = true; }, +[](StudioViewState& s) { s.isApplyingCutReady = true; },
                      +[](StudioViewState& s) { s.isRunningLocalRetype = true; }}) {
        script([](StudioViewState& s) { s.isApplyingPreset = false; });
        script(busy);
        EXPECT_FALSE(preview->isEnabled());
        // Each busy flag is cleared before the next, so each one is tested alone.
        script([](StudioViewState& s) { s.isRunning = s.isApplyingCutReady = s.isRunningLocalRetype = false; });
    }
    script([](StudioViewState& s) { s.isExportingFile = true; });
    EXPECT_TRUE(preview->isEnabled());
    EXPECT_FALSE(bundle->isEnabled());
}

// At most eight matched swatches show; past eight, a line counts the rest, e.g. 20 gives +12.
TEST_F(FabricationTabTest, MatchedSwatchesListEightAndCountTheRest) {
    EXPECT_FALSE(presetSection()->matchedSwatches()->isVisible());
    for (const auto& [count, more] : std::vector<std::pair<int, const char*>>{{8, ""}, {9, "+1 more swatches"},
                                                                              {20, "+12 more swatches"}}) {
        editState([&](CandidateSessionState& s) {
            s.presetColorSpecs.clear();
            for (int i = 0; i < count; ++i) s.presetColorSpecs.push_back(spec(i));
            s.presetWarnings = {"Thin strokes may not hold"};
        });
        EXPECT_TRUE(presetSection()->matchedSwatches()->isVisible());
        int rows = 0;
        for (QLabel* label : presetSection()->matchedSwatches()->findChildren<QLabel*>())
            rows += label->isVisibleTo(presetSection()) && label->text() == QStringLiteral("PMS 2965 C");
        EXPECT_EQ(rows, 8);
        bool counted = false;
        // rfind("+", 0) == 0 is a starts-with check on each label.
        for (const std::string& text : labelTexts()) counted = counted || text.rfind("+", 0) == 0;
        EXPECT_EQ(counted, *more != '\0') << count;
        if (*more != '\0') {
            EXPECT_TRUE(showsText(more));
        }
        EXPECT_TRUE(showsText("Thin strokes may not hold"));
    }
}

// More than 500 nodes gives Needs Attention, a failed audit with issues gives Needs Cut Fixes with
// a bulleted list, and no audit shows the running state.
TEST_F(FabricationTabTest, TheVerdictReadsTheAudit) {
    EXPECT_TRUE(showsText("Cut & Print Ready"));
    EXPECT_EQ(preflight()->verdictSymbol()->property("qvSymbol").toString(), QStringLiteral("checkmark.seal.fill"));
    EXPECT_FALSE(preflight()->issues()->isVisible());
    editState([](CandidateSessionState& s) { s.fabricationAudit = audit(501); });
    EXPECT_TRUE(showsText("Needs Attention (0 Warnings)"));
    EXPECT_EQ(preflight()->verdictSymbol()->property("qvSymbol").toString(),
              QStringLiteral("exclamationmark.triangle.fill"));
    editState([](CandidateSessionState& s) { s.fabricationAudit = audit(500); });
    EXPECT_TRUE(showsText("Cut & Print Ready"));
    editState([](CandidateSessionState& s) {
        s.fabricationAudit->readyForCut = false;
        s.fabricationAudit->issues = {"3 open paths"};
        s.fabricationAudit->openPaths = 3;
    });
    EXPECT_TRUE(showsText("Needs Cut Fixes (1 Issue)"));
    EXPECT_TRUE(showsText("\u2022 3 open paths"));
    EXPECT_TRUE(shows(QStringLiteral("Open Paths: 3")));
    // Card 2 turns to warning once there are open paths; cards 4 and 5 keep fixed tones and card 1
    // has none.
    EXPECT_EQ(preflight()->cards()[2]->highlight(), Tone::warning);
    EXPECT_EQ(preflight()->cards()[4]->highlight(), Tone::success);
    EXPECT_EQ(preflight()->cards()[5]->highlight(), Tone::secondary);
    EXPECT_EQ(preflight()->cards()[1]->highlight(), std::nullopt);

    // With no audit the cards hide, and the refresh button asks for a new preflight.
    editState([](CandidateSessionState& s) { s.fabricationAudit.reset(); });
    EXPECT_TRUE(showsText("Running Preflight\u2026"));
    EXPECT_FALSE(preflight()->cards()[0]->isVisible());
    const std::size_t before = calls("refreshFabricationPreflight");
    click(QStringLiteral("Refresh Cut Preflight"));
    EXPECT_EQ(calls("refreshFabricationPreflight"), before + 1);
}

// Showing the tab requests a preflight, and the staged options open only when a staged setting is
// on, e.g. tolerance 0.2 or knockout, but not 0.01.
TEST_F(FabricationTabTest, ShowingTheTabAuditsAgainAndOpensStagedOptions) {
    // The refresh is checked after pending events run, since showing the tab may queue it.
    QCoreApplication::processEvents();
    EXPECT_GE(calls("refreshFabricationPreflight"), 1u);
    EXPECT_FALSE(optimization()->options()->isExpanded());
    for (const auto& [tolerance, expanded] : std::vector<std::pair<double, bool>>{{0.01, false}, {0.2, true}}) {
        // Leaving and re-showing the tab is what makes it judge the expansion again.
        showTab(InspectorTab::layers);
        editState([&](CandidateSessionState& s) { s.simplifyTolerance = tolerance; });
        showTab(InspectorTab::fabrication);
        EXPECT_EQ(optimization()->options()->isExpanded(), expanded) << tolerance;
    }
    showTab(InspectorTab::layers);
    editState([](CandidateSessionState& s) {
        s.simplifyTolerance = 0;
        s.knockoutOverlaps = true;
    });
    showTab(InspectorTab::fabrication);
    EXPECT_TRUE(optimization()->options()->isExpanded());
}

// The action's label and state come from the audit and the staged options, and a run, a preset
// apply or a text outline disables it.
TEST_F(FabricationTabTest, TheCutButtonTakesItsFormFromTheAuditTheOptionsAndTheRun) {
    BusyButton* action = optimization()->actionButton();
    EXPECT_EQ(action->accessibleName(), QStringLiteral("No Cut Issues Found"));
    EXPECT_FALSE(action->isEnabled());
    EXPECT_FALSE(optimization()->hint()->isVisible());
    EXPECT_EQ(action->toolTip(),
              QStringLiteral("No preflight issues found. Open Cut Optimization Options above to simplify or weld paths."));

    // A staged tolerance turns the button into a simplify action that names it, and shows the
    // hint.
    editState([](CandidateSessionState& s) { s.simplifyTolerance = 0.2; });
    EXPECT_EQ(action->accessibleName(), QStringLiteral("Simplify Paths (0.2 px)"));
    EXPECT_TRUE(optimization()->hint()->isVisible());
    EXPECT_TRUE(action->isEnabled());
    click(action);
    EXPECT_EQ(calls("applyCutReadyOptimization"), 1u);

    for (auto busy : {+[](StudioViewState& s) { s.isRunning = true; }, +[](StudioViewState& s) { s.isApplyingPreset = true; },
                      +[](StudioViewState& s) { s.isOutliningText = true; }}) {
        script(busy);
        EXPECT_FALSE(action->isEnabled());
        script([](StudioViewState& s) { s.isRunning = s.isApplyingPreset = s.isOutliningText = false; });
    }
    script([](StudioViewState& s) { s.isApplyingCutReady = true; });
    EXPECT_EQ(action->busyText(), QStringLiteral("Optimizing for Cut\u2026"));
    EXPECT_FALSE(action->isEnabled());
    script([](StudioViewState& s) { s.isApplyingCutReady = false; });
    // An audit needing attention changes the label to Fix Issues & Optimize.
    editState([](CandidateSessionState& s) { s.fabricationAudit = audit(501); });
    EXPECT_EQ(action->accessibleName(), QStringLiteral("Fix Issues & Optimize"));
}

// Each switch or slider writes all staged preferences, with the auto-close shown and the tolerance
// shown first and second, and the changed option set.
TEST_F(FabricationTabTest, StagedOptionsAreWrittenWithTheShownAutoCloseAndTolerance) {
    click(optimization()->options()->header());
    ASSERT_TRUE(optimization()->options()->isExpanded());
    editState([](CandidateSessionState& s) { s.simplifyTolerance = 1.4; });
    click(named<SwitchToggle>(QStringLiteral("Weld Overlapping Same-Color")));
    EXPECT_EQ(argumentsOf("updateCutPreferences"),
              (std::vector<std::string>{"true", "1.400000", "none", "true", "none", "none"}));
    click(named<SwitchToggle>(QStringLiteral("Auto-Close Open Paths")));
    // The auto-close switch sends false here while the weld option goes as none.
    EXPECT_EQ(argumentsOf("updateCutPreferences"),
              (std::vector<std::string>{"false", "1.400000", "none", "none", "none", "none"}));
    QSlider* tolerance = optimization()->toleranceSlider();
    // Sixteen positions; the slider's maximum sends 3.0 px.
    EXPECT_EQ(tolerance->maximum() - tolerance->minimum() + 1, 16);
    EXPECT_TRUE(showsText("1.4 px"));
    tolerance->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(argumentsOf("updateCutPreferences"),
              (std::vector<std::string>{"true", "3.000000", "none", "none", "none", "none"}));
    editState([](CandidateSessionState& s) { s.simplifyTolerance = 3.0; });
    EXPECT_TRUE(showsText("3.0 px"));
    // The accessible description spells out the unit: "3.0 pixels".
    EXPECT_EQ(tolerance->accessibleDescription(), QStringLiteral("3.0 pixels"));
    editState([](CandidateSessionState& s) { s.simplifyTolerance = 0; });
    EXPECT_TRUE(showsText("0.0 px"));
}

// An unknown DXF version selects no segment; the DXF, EPS and separations buttons wait for a file
// export, while the CMYK switch stays usable.
TEST_F(FabricationTabTest, MakerExportsFollowTheirOptionsAndWaitForOtherExports) {
    MakerExportsSection* exports = tab()->exports();
    EXPECT_EQ(exports->dxfVersion()->currentValue(), QStringLiteral("R12"));
    editState([](CandidateSessionState& s) { s.dxfVersion = "r14"; });
    EXPECT_EQ(exports->dxfVersion()->currentValue(), std::nullopt);
    click(exports->dxfVersion()->segmentButton(QStringLiteral("R2000")));
    EXPECT_EQ(argumentsOf("updateExportOptions"), (std::vector<std::string>{"none", "none", "R2000", "none"}));
    click(QStringLiteral("CMYK EPS (Print)"));
    EXPECT_EQ(argumentsOf("updateExportOptions"), (std::vector<std::string>{"none", "none", "none", "true"}));
    click(QStringLiteral("Screen-Print Registration Marks"));
    EXPECT_FALSE(vm.includeRegMarks());
    for (QPushButton* button : {exports->dxfButton(), exports->epsButton(), exports->separationsButton()}) click(button);
    // Each of the three buttons calls its own save exactly once.
    EXPECT_EQ(calls("saveDXFFile") + calls("saveEPSFile") + calls("saveSeparationsZIP"), 3u);
    script([](StudioViewState& s) { s.isExportingFile = true; });
    for (QPushButton* button : {exports->dxfButton(), exports->epsButton(), exports->separationsButton()})
        EXPECT_FALSE(button->isEnabled());
    EXPECT_TRUE(named(QStringLiteral("CMYK EPS (Print)"))->isEnabled());
}

}  // namespace
}  // namespace qv::app::inspector::testing
