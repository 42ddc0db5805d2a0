// The telemetry bar: what it shows for the selected session, its texts in the user's locale and
// in plain formats, the pills, the route chip, the backdrop menu and the zoom controls.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLocale>
#include <QMenu>

#include "app/views/stage/candidate_pill.h"
#include "app/views/stage/elapsed_time_label.h"
#include "app/views/stage/engine_telemetry_popover.h"
#include "app/views/stage/telemetry_bar.h"
#include "app/views/stage/telemetry_controls.h"
#include "app/views/stage/telemetry_texts.h"
#include "app/views/stage/tests/stage_test_support.h"

namespace qv::app {
namespace {

using testing::RecordingStudioViewModel;

// The visible label drops the fraction while the spoken value rounds to the nearest whole percent.
// For example, 0.999 shows 99% but is spoken as 100 percent, and 1.2389 shows 123% but is spoken
// as 124 percent. With fit set, the scale is ignored, so 3.0 reads Fit. In doubles, 0.29 times 100
// comes out as 28.999999999999996, so that case expects the cut to still give 29%.
TEST(TelemetryTexts, ZoomLabelCutsWhileItsSpokenValueRounds) {
    struct Case {
        bool fit;
        double scale;
        const char* label;
        const char* spoken;
    };
    const Case cases[] = {
        {false, 0.999, "99%", "100 percent"}, {false, 0.67, "67%", "67 percent"}, {false, 1.2389, "123%", "124 percent"},
        {false, 0.29, "29%", "29 percent"},   {true, 3.0, "Fit", "Fit to window"}, {false, 6.0, "600%", "600 percent"},
    };
    for (const Case& c : cases) {
        // The scale is streamed into the failure message so a failing case can be identified.
        EXPECT_EQ(zoomLabelText(c.fit, c.scale), c.label) << c.scale;
        EXPECT_EQ(zoomSpokenValue(c.fit, c.scale), c.spoken) << c.scale;
    }
}

// Only the exact lowercase strings facetor and fast get their own labels. Any other value,
// including Facetor and the empty string, falls to the Semantic AI labels. The override offered is
// accurate when facetor was chosen and facetor otherwise.
TEST(TelemetryTexts, RouteLabelsByTheChosenMode) {
    struct Case {
        const char* mode;
        const char* shortLabel;
        const char* chip;
        TraceMode other;
    };
    const Case cases[] = {
        {"facetor", "Auto \u2192 Vurur Arizu", "Pixel", TraceMode::accurate},
        {"fast", "Auto \u2192 Fast AI", "Fast AI", TraceMode::facetor},
        {"accurate", "Auto \u2192 Semantic AI", "AI", TraceMode::facetor},
        {"Facetor", "Auto \u2192 Semantic AI", "AI", TraceMode::facetor},  // case-sensitive
        {"", "Auto \u2192 Semantic AI", "AI", TraceMode::facetor},
    };
    for (const Case& c : cases) {
        RouteDecisionDTO route;
        route.selectedMode = c.mode;
        EXPECT_EQ(routeShortLabel(route), QString::fromUtf8(c.shortLabel)) << c.mode;
        EXPECT_EQ(routeChipLabel(route), QString::fromUtf8(c.chip)) << c.mode;
        EXPECT_EQ(routeOverrideMode(route), c.other) << c.mode;
    }
}

// Localized texts take the user's decimal sign; plain formats keep a point.
TEST(TelemetryTexts, GermanLocaleLocalizesTheSummaryAndKeepsPlainFormats) {
    // The default locale is saved and restored by hand. The checks in between are EXPECTs, which
    // do not return on failure, so a failed check still reaches the restore at the end.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    // 0.9734 is 97.34 percent, shown to one decimal with the German comma.
    EXPECT_EQ(metricsMatchText(0.9734), "97,3% Match");
    EXPECT_EQ(pillMatchText(0.97342), "97,3%");
    CandidateDTO smooth = testing::candidateNamed("balanced", 0.97342);
    // The accessible label keeps a point even under German, and it names balanced as Smooth.
    EXPECT_EQ(pillAccessibleLabel(smooth, 0.97342, true), "Smooth, 97.3 percent match, best match");
    EXPECT_EQ(elapsedTimeText(12.34), "12.3s");
    EXPECT_EQ(elapsedTimeSpoken(12.34), "12.3 seconds");
    // 36.6 rounds to a whole 37 tokens per second.
    EXPECT_EQ(liveRateText(36.6), "37 tok/s");
    CompleteResultDTO result = testing::resultOf({smooth}, "balanced");
    result.totalS = 4.567;
    result.peakMemoryGb = 2.5;
    CandidateSessionState state;
    state.metrics.ssim = 0.973421;
    state.metrics.edgeIoU = 0.5;
    // These fields are set after smooth was copied into result, so the Tokens row can only come
    // from the candidate pointer passed below: 1234 tokens at a rate of 36.64, shown as 36.6.
    smooth.tokens = 1234;
    smooth.decodeTps = 36.64;
    const std::vector<SpecRow> rows = engineTelemetryRows(result, &smooth, state);
    // SSIM and Edge-IoU show five decimals, 4.567 becomes 4.57s and 2.5 becomes 2.50 GB. All of
    // them use a point even though the locale is German.
    const std::vector<SpecRow> expected{{"Candidate", "Balanced Sampling"}, {"Wang SSIM", "0.97342"},
                                        {"Edge-IoU", "0.50000"},            {"Tokens", "1234 (36.6 tok/s)"},
                                        {"Total time", "4.57s"},            {"Peak RAM", "2.50 GB"}};
    EXPECT_EQ(rows, expected);
    QLocale::setDefault(saved);
}

TEST(TelemetryTexts, PopoverRowsFollowTheResult) {
    CompleteResultDTO result = testing::resultOf({testing::candidateNamed("facetor", 0.9)}, "facetor");
    // A zero peak drops the Peak RAM row, and with no candidate pointer there is no Tokens row,
    // which leaves the six labels expected below.
    result.peakMemoryGb = 0;
    result.routeDecision = RouteDecisionDTO{"facetor", "photo_detailed", "many colours", 0.8, 12.345};
    CandidateSessionState state;
    const auto rows = engineTelemetryRows(result, nullptr, state);
    std::vector<QString> labels;
    for (const auto& row : rows)
        labels.push_back(row.first);
    EXPECT_EQ(labels, (std::vector<QString>{"Candidate", "Wang SSIM", "Edge-IoU", "Total time", "Auto-Router", "Analyze time"}));
    // A missing candidate shows an em dash in place of a name.
    EXPECT_EQ(rows.front().second, QStringLiteral("\u2014"));
    // The route decision's last field is the analyze time, printed to two decimals in
    // milliseconds.
    EXPECT_EQ(rows.back().second, "12.35 ms");
    state.fabricationAudit = FabricationAuditDTO{};
    state.fabricationAudit->totalNodes = 412;
    // When an audit is present its node count is shown; once the audit is reset, the element count
    // is shown as shapes.
    EXPECT_EQ(shapeCountText(state), "412 nodes");
    state.fabricationAudit.reset();
    state.metrics.elementCount = 87;
    EXPECT_EQ(shapeCountText(state), "87 shapes");
}

class TelemetryBarTest : public ::testing::Test {
  protected:
    // Members initialize in declaration order, so vm and window exist before the bar is made. On
    // teardown, window is destroyed before vm and deletes its child bar, so the bar never outlives
    // the view model.
    TelemetryBarTest() : bar(new BottomTelemetryBar(vm, &window)) { window.show(); }
    void refresh(double width = 2000) {
        // The width is set before refresh so the layout choice sees it. The default of 2000 is
        // wide enough for the single row in these tests.
        bar->setAvailableWidth(width);
        bar->refresh();
    }
    RecordingStudioViewModel vm;
    QWidget window;
    BottomTelemetryBar* bar;
};

TEST_F(TelemetryBarTest, StreamingFooterForTheSessionBeingTraced) {
    SessionItem running = testing::sessionTitled("live");
    SessionItem done = testing::finishedSession("done", testing::resultOf({testing::candidateNamed("facetor", 0.9)}, "facetor"));
    testing::showSessions(vm, {running, done});
    vm.script([&](StudioViewState& s) {
        s.isRunning = true;
        s.activeSessionID = running.id;
        // With an empty stage label, the footer falls back to Tracing….
        s.stageLabel = "";
    });
    refresh();
    ASSERT_EQ(bar->content(), BottomTelemetryBar::Content::streaming);
    const auto* stage = bar->streamingFooter()->findChild<QLabel*>();
    ASSERT_NE(stage, nullptr);
    EXPECT_EQ(stage->text(), QStringLiteral("Tracing\u2026"));
    // sessionTitled's default automatic mode shows token figures.
    EXPECT_TRUE(bar->streamingFooter()->showsTokenFigures()) << "the model does the work";
    testing::visibleButton(bar, "Stop")->click();
    EXPECT_EQ(vm.count("cancelActiveJob"), 1u);

    // facetor hides the token figures until some live tokens arrive, as the next two refreshes
    // show.
    vm.script([&](StudioViewState& s) { s.sessions[0].mode = TraceMode::facetor; });
    refresh();
    EXPECT_FALSE(bar->streamingFooter()->showsTokenFigures()) << "the tracer, no tokens";
    vm.script([](StudioViewState& s) { s.liveTokens = 12; });
    refresh();
    EXPECT_TRUE(bar->streamingFooter()->showsTokenFigures());

    // Another session selected while the trace runs: its own results bar.
    vm.setSelectedSessionID(done.id);
    refresh();
    EXPECT_EQ(bar->content(), BottomTelemetryBar::Content::singleRow);
    vm.setSelectedSessionID(running.id);
    vm.script([](StudioViewState& s) { s.isRunning = false; });
    // Selected again after the trace stopped, the running session has neither a result nor a live
    // trace, so the bar shows nothing.
    refresh();
    EXPECT_EQ(bar->content(), BottomTelemetryBar::Content::none) << "no result, not traced";
}

TEST_F(TelemetryBarTest, OneRowWhenItFitsElseStacked) {
    CompleteResultDTO result = testing::resultOf(
        {testing::candidateNamed("greedy", 0.91), testing::candidateNamed("balanced", 0.95), testing::candidateNamed("low_temp", 0.93)},
        "balanced");
    result.routeDecision = RouteDecisionDTO{"accurate", "default", "line art", 0.9, 3};
    testing::showSessions(vm, {testing::finishedSession("art", result)});
    refresh(2000);
    ASSERT_EQ(bar->content(), BottomTelemetryBar::Content::singleRow);
    // The single row's own preferred width is the boundary: exactly that width still fits, and one
    // pixel less switches to the stacked layout.
    const int natural = bar->singleRow()->sizeHint().width();
    refresh(natural);
    EXPECT_EQ(bar->content(), BottomTelemetryBar::Content::singleRow);
    refresh(natural - 1);
    EXPECT_EQ(bar->content(), BottomTelemetryBar::Content::stacked);
}

TEST_F(TelemetryBarTest, PillsShowTheStateMatchTheStarAndSelect) {
    CompleteResultDTO result = testing::resultOf(
        {testing::candidateNamed("greedy", 0.91), testing::candidateNamed("balanced", 0.95)}, "balanced");
    SessionItem session = testing::finishedSession("art", result);
    // finishedSession stores only the first candidate's state, greedy's, so begin() reaches it.
    // Lowering that SSIM shows that the pill reads the stored state rather than the candidate.
    session.candidateStates.begin()->second.metrics.ssim = 0.5;  // greedy, as edited
    testing::showSessions(vm, {session});
    refresh();
    const auto& pills = bar->singleRow()->pills();
    ASSERT_EQ(pills.size(), 2u);
    // The expected text is built with the current locale, so the check holds under any default
    // locale.
    EXPECT_EQ(pills[0]->face().match, QLocale().toString(50.0, 'f', 1) + "%");
    EXPECT_TRUE(pills[0]->face().isSelected);
    EXPECT_FALSE(pills[0]->face().isWinner);
    EXPECT_TRUE(pills[1]->face().isWinner);
    // balanced has no stored state, so its pill shows the candidate's own 0.95.
    EXPECT_EQ(pills[1]->accessibleName(), "Smooth, 95.0 percent match, best match");
    pills[1]->click();
    // The pill sends its index as a string.
    EXPECT_EQ(vm.lastArguments("selectCandidate"), std::vector<std::string>{"1"});
    // The recording view model does not move the selection, so pill 0 stays checked after the
    // click.
    EXPECT_TRUE(pills[0]->isChecked()) << "the selection is the view model's";

    // With a single candidate, and a winner name that matches none, no pills are built.
    testing::showSessions(vm, {testing::finishedSession("one", testing::resultOf({testing::candidateNamed("facetor", 0.9)}, "x"))});
    refresh();
    EXPECT_TRUE(bar->singleRow()->pills().empty()) << "one candidate, no pills";
}

TEST_F(TelemetryBarTest, CodeAndDiffModesTrimTheCanvasControls) {
    testing::showSessions(vm, {testing::finishedSession("art", testing::resultOf({testing::candidateNamed("facetor", 0.9)}, "facetor"))});
    // Refreshes, then reports whether the backdrop menu and the zoom controls are visible, in that
    // order.
    auto controls = [&] {
        refresh();
        return std::make_pair(bar->singleRow()->findChild<BackdropMenuButton*>()->isVisibleTo(bar->singleRow()),
                              bar->singleRow()->findChild<ZoomControls*>()->isVisibleTo(bar->singleRow()));
    };
    EXPECT_EQ(controls(), std::make_pair(true, true));
    vm.setCanvasMode(CanvasDisplayMode::diff);
    // Diff mode hides only the backdrop menu; code mode hides both controls.
    EXPECT_EQ(controls(), std::make_pair(false, true));
    vm.setCanvasMode(CanvasDisplayMode::code);
    EXPECT_EQ(controls(), std::make_pair(false, false));
}

TEST_F(TelemetryBarTest, BackdropMenuMarksTheSettingAndSwatchesTheResolvedBackdrop) {
    testing::showSessions(vm, {testing::finishedSession("art", testing::resultOf({testing::candidateNamed("facetor", 0.9)}, "facetor"))});
    refresh();
    auto* menu = bar->singleRow()->findChild<BackdropMenuButton*>();
    EXPECT_EQ(menu->toolTip(), "Canvas backdrop: Auto (Ctrl+B)");
    EXPECT_EQ(menu->accessibleDescription(), "Auto");
    std::vector<QString> checked;
    for (QAction* entry : menu->backdropMenu()->actions())
        if (entry->isChecked())
            checked.push_back(entry->text());
    EXPECT_EQ(checked, std::vector<QString>{"Auto"});
    // Index 4 is positional, so reordering the menu changes which backdrop this triggers.
    menu->backdropMenu()->actions().at(4)->trigger();
    EXPECT_EQ(vm.canvasBackdrop(), CanvasBackdrop::solidDark);

    // One swatch is drawn for a backdrop under the Auto setting and one for a backdrop picked
    // outright.
    const QImage onAuto = backdropSwatch(CanvasBackdrop::lightGrid, CanvasBackdrop::automatic).toImage();
    const QImage picked = backdropSwatch(CanvasBackdrop::solidDark, CanvasBackdrop::solidDark).toImage();
    // The distance is the sum of the absolute channel differences, so a limit of 60 allows about
    // 20 per channel.
    auto distance = [](const QColor& a, const QColor& b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
    };
    const QColor accent = QApplication::palette().color(QPalette::Highlight);
    // Pixel (7, 0) lies on the top row, where the ring is drawn; pixel (7, 7) is read further in,
    // below.
    EXPECT_LT(distance(picked.pixelColor(7, 0), accent), 60) << "an accent ring once a backdrop was picked";
    EXPECT_LT(onAuto.pixelColor(7, 0).saturation(), 40) << "a faint grey ring on Auto";
    const QColor centre = picked.pixelColor(7, 7);
    EXPECT_LT(centre.lightness(), 40) << "Obsidian without the checker glyph";
}

TEST_F(TelemetryBarTest, ZoomControlsStepAndReset) {
    testing::showSessions(vm, {testing::finishedSession("art", testing::resultOf({testing::candidateNamed("facetor", 0.9)}, "facetor"))});
    vm.script([](StudioViewState& s) {
        s.fitToWindow = false;
        // 0.999 tests the cut label against the rounded spoken value: 99% is shown and 100 percent
        // is spoken.
        s.zoomScale = 0.999;
    });
    refresh();
    auto* zoom = bar->singleRow()->findChild<ZoomControls*>();
    EXPECT_EQ(zoom->zoomLabel()->text(), "99%");
    EXPECT_EQ(zoom->zoomLabel()->accessibleDescription(), "100 percent");
    EXPECT_EQ(zoom->zoomLabel()->accessibleName(), "Canvas Zoom");
    testing::visibleButton(zoom, "Zoom In")->click();
    testing::visibleButton(zoom, "Zoom Out")->click();
    // The zoom label itself acts as the fit button.
    zoom->zoomLabel()->click();
    EXPECT_EQ(vm.count("zoomIn"), 1u);
    EXPECT_EQ(vm.count("zoomOut"), 1u);
    // Each action is counted exactly once, so no click fired two requests.
    EXPECT_EQ(vm.count("zoomFit"), 1u);
}

TEST_F(TelemetryBarTest, RouteChipOffersTheOtherEngineUnlessATraceRuns) {
    CompleteResultDTO result = testing::resultOf({testing::candidateNamed("facetor", 0.9)}, "facetor");
    result.routeDecision = RouteDecisionDTO{"facetor", "photo_detailed", "Many colours", 0.8, 4};
    testing::showSessions(vm, {testing::finishedSession("art", result)});
    refresh();
    auto* chip = bar->singleRow()->findChild<RouteChip*>();
    ASSERT_TRUE(chip && chip->isVisibleTo(bar->singleRow()));
    EXPECT_EQ(chip->accessibleName(), "Routing mode");
    EXPECT_EQ(chip->accessibleDescription(), QStringLiteral("Auto \u2192 Vurur Arizu"));
    // The tooltip is the chip's label followed by the route's reason after an em dash.
    EXPECT_EQ(chip->toolTip(), QStringLiteral("Auto \u2192 Vurur Arizu \u2014 Many colours"));
    // A facetor route offers accurate, matching what routeOverrideMode returns.
    EXPECT_EQ(chip->overrideAction()->text(), "Switch to Accurate");
    chip->overrideAction()->trigger();
    EXPECT_EQ(vm.count("overrideAutoRoute"), 1u);
    // The same chip object is checked after the refresh, and while any trace runs the override is
    // disabled.
    vm.script([](StudioViewState& s) { s.isRunning = true; });
    refresh();
    EXPECT_FALSE(chip->overrideAction()->isEnabled());
}

TEST_F(TelemetryBarTest, InfoButtonTogglesTheEngineTelemetry) {
    testing::showSessions(vm, {testing::finishedSession("art", testing::resultOf({testing::candidateNamed("facetor", 0.9)}, "facetor"))});
    refresh();
    testing::visibleButton(bar, "Show technical engine telemetry")->click();
    EXPECT_TRUE(bar->showTechSpecs());
    EXPECT_TRUE(bar->popover()->isVisible());
    // Hiding the popover directly, as a click outside would, clears the bar's flag, so the bar
    // follows the popover's visibility and not only its own button.
    bar->popover()->hide();  // a click outside
    EXPECT_FALSE(bar->showTechSpecs());

    testing::showSessions(vm, {testing::finishedSession("art", testing::resultOf({testing::candidateNamed("facetor", 0.9)}, "facetor"))});
    vm.script([](StudioViewState& s) { s.sessions[0].candidateStates.clear(); });
    refresh();
    // Without any candidate state there is no summary, so there is no info button and
    // visibleButton returns null.
    EXPECT_EQ(testing::visibleButton(bar, "Show technical engine telemetry"), nullptr) << "no state, no summary";
}

}  // namespace
}  // namespace qv::app
