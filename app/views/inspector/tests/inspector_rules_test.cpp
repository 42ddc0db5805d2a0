// What the tabs decide from a candidate's state: widths, output sizes, preset options, the
// preflight verdict, the cut button, and how numbers are written.

#include <gtest/gtest.h>

#include "app/views/inspector/cut_tab_rules.h"
#include "app/views/inspector/inspector_texts.h"

namespace qv::app::inspector {
namespace {

// Blank input yields no width but is not flagged invalid, while anything else that fails to parse
// is both; the whole trimmed string must be a number, so "12 mm" and "3,5" fail, "1e999" overflows
// to infinity and fails, and zero and negative values fail.
TEST(PhysicalWidthTest, AWholeTrimmedPositiveFiniteNumberIsAWidth) {
    const struct {
        const char* typed;
        std::optional<double> width;
        bool invalid;
    } cases[] = {
        {" 12.5 ", 12.5, false}, {"1e2", 100.0, false}, {"\n85\t", 85.0, false}, {".5", 0.5, false},
        {"3,5", std::nullopt, true}, {"inf", std::nullopt, true}, {"nan", std::nullopt, true},
        {"0", std::nullopt, true}, {"-2", std::nullopt, true}, {"12 mm", std::nullopt, true},
        {"abc", std::nullopt, true}, {"1e999", std::nullopt, true}, {"", std::nullopt, false},
        {"   ", std::nullopt, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        EXPECT_EQ(parsePhysicalWidth(c.typed), c.width);
        EXPECT_EQ(physicalWidthInvalid(c.typed), c.invalid);
    }
}

// The height follows the source aspect: 10 × 600 / 800 = 7.5 and 3.5 × 2000 / 1000 = 7.0, and a
// zero source width counts as 1, so 2 × 3 / 1 = 6.0; both sides are written with one decimal.
TEST(PhysicalWidthTest, TheOutputLineKeepsTheSourceAspectAndCountsAZeroSideAsOnePixel) {
    EXPECT_EQ(outputSizeLine(10, 800, 600, "mm"), "Output: 10.0 \u00d7 7.5 mm");
    EXPECT_EQ(outputSizeLine(3.5, 1000, 2000, "in"), "Output: 3.5 \u00d7 7.0 in");
    EXPECT_EQ(outputSizeLine(2, 0, 3, "mm"), "Output: 2.0 \u00d7 6.0 mm");
}

// An unknown preset id falls back to no option rows and the default limit of 8.
TEST(PresetOptionsTest, EachPresetOffersItsOwnOptionsAndColourRange) {
    const struct {
        const char* preset;
        bool stepper, underbase, variant;
        std::int64_t limit;
    } cases[] = {
        {"cricut_vinyl", false, false, false, 8},   {"lightburn_laser", false, false, false, 8},
        {"screenprint_dtf", true, true, false, 8},  {"embroidery_prep", true, false, false, 12},
        {"journal_patent", false, false, true, 8},  {"unknown", false, false, false, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.preset);
        const PresetOptionRows rows = presetOptionRows(c.preset);
        EXPECT_EQ(rows.colorStepper, c.stepper);
        EXPECT_EQ(rows.underbase, c.underbase);
        EXPECT_EQ(rows.variant, c.variant);
        EXPECT_EQ(presetColorLimit(c.preset), c.limit);
    }
    // The shown count is clamped between 1 and the preset's limit: 12 becomes 8 for screen print,
    // 0 becomes 1, and embroidery keeps 12.
    EXPECT_EQ(shownPresetColorCount(12, "screenprint_dtf"), 8);
    EXPECT_EQ(shownPresetColorCount(0, "screenprint_dtf"), 1);
    EXPECT_EQ(shownPresetColorCount(12, "embroidery_prep"), 12);
}

// A ready audit of 10 paths with no issues, where only the node count varies between callers.
FabricationAuditDTO cleanAudit(std::int64_t nodes) {
    FabricationAuditDTO audit;
    audit.readyForCut = true;
    audit.totalPaths = 10;
    audit.totalNodes = nodes;
    return audit;
}

// The node count decides the clean case: 500 nodes is ready, and 501 drops to Needs Attention even
// with 0 warnings; a ready audit counts its issues as warnings and a not-ready one counts them as
// issues, both singular for one.
TEST(PreflightVerdictTest, ReadinessWarningsAndIssuesChooseTheWords) {
    FabricationAuditDTO oneIssue = cleanAudit(100);
    oneIssue.issues = {"1 open path"};
    FabricationAuditDTO notReady = oneIssue;
    notReady.readyForCut = false;
    FabricationAuditDTO twoIssues = notReady;
    twoIssues.issues.push_back("background rectangle");
    const struct {
        FabricationAuditDTO audit;
        const char* verdict;
    } cases[] = {
        {cleanAudit(500), "Cut & Print Ready"},
        {cleanAudit(501), "Needs Attention (0 Warnings)"},
        {oneIssue, "Needs Attention (1 Warning)"},
        {notReady, "Needs Cut Fixes (1 Issue)"},
        {twoIssues, "Needs Cut Fixes (2 Issues)"},
    };
    for (const auto& c : cases) EXPECT_EQ(preflightVerdict(c.audit), c.verdict);
}

// Tolerance 0.01 and auto-close off both count as nothing staged; a lone tolerance puts its value
// in the title, tolerance with weld gets the general title, and an open path or more than 500
// nodes asks for fixes; without an audit only staged options lead to a run, and a running job is
// busy whatever else holds.
TEST(CutButtonTest, TheAuditTheStagedOptionsAndTheRunChooseFormAndTitle) {
    CandidateEditSettings untouched;
    CandidateEditSettings simplify = untouched;
    simplify.simplifyTolerance = 0.2;
    CandidateEditSettings weld = untouched;
    weld.simplifyTolerance = 1.4;
    weld.weldSameColor = true;
    CandidateEditSettings noAutoClose = untouched;
    noAutoClose.closeOpenPaths = false;
    CandidateEditSettings barelySimplified = untouched;
    barelySimplified.simplifyTolerance = 0.01;
    CandidateEditSettings noAudit = untouched;
    noAudit.simplifyTolerance = 0.4;
    FabricationAuditDTO openPath = cleanAudit(100);
    openPath.openPaths = 1;
    using Form = CutButtonForm;
    const struct {
        const char* name;
        bool running;
        std::optional<FabricationAuditDTO> audit;
        CandidateEditSettings settings;
        Form form;
        const char* title;
    } cases[] = {
        {"clean and untouched", false, cleanAudit(100), untouched, Form::nothingToDo, ""},
        {"auto-close off", false, cleanAudit(100), noAutoClose, Form::nothingToDo, ""},
        {"tolerance 0.01", false, cleanAudit(100), barelySimplified, Form::nothingToDo, ""},
        {"simplify only", false, cleanAudit(100), simplify, Form::run, "Simplify Paths (0.2 px)"},
        {"simplify and weld", false, cleanAudit(100), weld, Form::run, "Apply Cut Optimization"},
        {"open path", false, openPath, untouched, Form::run, "Fix Issues & Optimize"},
        {"501 nodes", false, cleanAudit(501), untouched, Form::run, "Fix Issues & Optimize"},
        {"no audit", false, std::nullopt, untouched, Form::nothingToDo, ""},
        {"no audit, 0.4", false, std::nullopt, noAudit, Form::run, "Simplify Paths (0.4 px)"},
        {"running", true, openPath, simplify, Form::busy, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cutButtonForm(c.running, c.audit, c.settings), c.form);
        // Only the run form has a title to compare.
        if (c.form == Form::run) {
            EXPECT_EQ(cutRunTitle(c.audit, c.settings), c.title);
        }
    }
    EXPECT_FALSE(hasStagedCutOptions(noAutoClose));
    EXPECT_TRUE(hasStagedCutOptions(weld));
}

// The position is value / step rounded to the nearest and clamped to 0..max: 1.4 / 0.2 = 7, 9.0 /
// 0.2 = 45 becomes 15, and −1.0 becomes 0; stepValue is position × step, so 3 × 0.1 = 0.3.
TEST(SteppedSliderTest, ValuesMapToTheNearestOfTheirPositions) {
    EXPECT_EQ(stepPosition(0, 0.2, 15), 0);
    EXPECT_EQ(stepPosition(1.4, 0.2, 15), 7);
    EXPECT_EQ(stepPosition(3.0, 0.2, 15), 15);
    EXPECT_EQ(stepPosition(9.0, 0.2, 15), 15);
    EXPECT_EQ(stepPosition(-1.0, 0.1, 15), 0);
    EXPECT_EQ(stepPosition(0.5, 0.1, 15), 5);
    EXPECT_DOUBLE_EQ(stepValue(3, 0.1), 0.3);
    EXPECT_DOUBLE_EQ(stepValue(15, 0.2), 3.0);
}

TEST(InspectorTextsTest, NumbersReadTheSameInEveryLocale) {
    EXPECT_EQ(imageSizeText(12000, 800), "12000\u00d7800 px");
    EXPECT_EQ(imageSizeText(1024, 768), "1024\u00d7768 px");
    EXPECT_EQ(matchScoresText(0.9734, 0.85), "97.3% / 85.0%");
    EXPECT_EQ(matchScoresText(1.0, 0.0), "100.0% / 0.0%");
    EXPECT_EQ(fixed1(1.4), "1.4");
    EXPECT_EQ(fixed1(-0.04), "0.0");
    EXPECT_EQ(countText(1, "color", "colors"), "1 color");
    EXPECT_EQ(countText(0, "color", "colors"), "0 colors");
}

}  // namespace
}  // namespace qv::app::inspector
