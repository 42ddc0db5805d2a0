// The stage on screen, captured from the X server into build/artifacts/studio/: each capture
// waits until its pixel facts hold (the divider's blue, the marquee's blue, a banner's fill, ...)
// and is then kept for a person to look at. The results are the real engine's, in the tracer mode.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "app/viewmodels/testing/recording_studio_view_model.h"
#include "app/views/accessibility_theme.h"
#include "app/views/stage/canvas_banners.h"
#include "app/views/stage/region_retrace_hud.h"
#include "app/views/stage/session_status_stages.h"
#include "app/views/stage/stage_style.h"
#include "app/views/stage/tests/stage_screen_support.h"
#include "base/imaging/image_codec.h"

namespace qv::app {
namespace {

using testing::RecordingStudioViewModel;

// The blue that the split divider and the region marquee share.
const QColor kDivider(10, 132, 255);

// Blends `top` over an opaque `bottom` by top's alpha and returns an opaque colour. For example,
// (255, 0, 0) at alpha 0.5 over black gives about (128, 0, 0).
QColor over(const QColor& top, const QColor& bottom) {
    const double a = top.alphaF();
    return QColor::fromRgbF(static_cast<float>(top.redF() * a + bottom.redF() * (1 - a)),
                            static_cast<float>(top.greenF() * a + bottom.greenF() * (1 - a)),
                            static_cast<float>(top.blueF() * a + bottom.blueF() * (1 - a)));
}

class StageScreenshots : public ::testing::Test {
  protected:
    // The real trace is computed once per process, so every test after the first reuses it.
    void SetUp() override {
        if (!std::filesystem::exists(testing::fixturesFolder() / "sample_badge.png"))
            GTEST_SKIP() << "the samples are drawn with the command line's resource folder";
        trace = &testing::realBadgeTrace();
        ASSERT_FALSE(trace->result.candidates.empty());
    }
    // `edit` runs before the session is placed in the state, so changes it makes to the session
    // are the ones the stage sees.
    void showFinished(const std::function<void(SessionItem&, StudioViewState&)>& edit = {}) {
        SessionItem session = testing::sessionOf("sample_badge", trace->result);
        vm.script([&](StudioViewState& s) {
            if (edit)
                edit(session, s);
            s.sessions = {session};
            s.selectedSessionID = session.id;
        });
    }
    const testing::RealTrace* trace = nullptr;
    RecordingStudioViewModel vm;
};

TEST_F(StageScreenshots, SplitViewShowsTheTraceOverItsSourceWithBothBadgesAndTheDivider) {
    showFinished([](SessionItem&, StudioViewState& s) { s.canvasMode = CanvasDisplayMode::split; });
    testing::StageWindow window(vm);
    ASSERT_TRUE(testing::waitUntil([&] { return window.canvas() && window.canvas()->isPageLoaded(); }));
    // Both badges must have laid out, not just exist, before the capture starts.
    EXPECT_TRUE(testing::waitUntil([&] {
        return window.page("document.getElementById('badge-orig').offsetWidth > 0 && "
                           "document.getElementById('badge-vec').offsetWidth > 0").toBool();
    }));
    testing::captureWhen(window, "split-view.png", [](const QImage& shot) {
        return testing::pixelsNear(shot, kDivider, 20) > 300 &&          // the divider and its knob
               testing::pixelsNear(shot, QColor(247, 181, 41), 30) > 2000;  // the traced gold field
    });
}

TEST_F(StageScreenshots, DifferenceViewShowsTheHeatMapOnItsDarkBoardAndTheLegend) {
    showFinished([](SessionItem&, StudioViewState& s) { s.canvasMode = CanvasDisplayMode::diff; });
    testing::StageWindow window(vm);
    ASSERT_TRUE(testing::waitUntil([&] { return window.canvas() && window.canvas()->isPageLoaded(); }));
    // Fails with this message when the real result has no difference map.
    ASSERT_TRUE(testing::waitUntil([&] {
        return window.page("document.getElementById('diff-legend').classList.contains('is-shown')").toBool();
    })) << "the result has no difference map";
    testing::captureWhen(window, "diff-view.png", [](const QImage& shot) {
        // The heat map's near-black blue of exact pixels over most of the board, and its edges.
        return testing::pixelsNear(shot, QColor(6, 12, 30), 14) > 100000 &&
               testing::pixelsNear(shot, QColor(239, 68, 68), 40) + testing::pixelsNear(shot, QColor(230, 184, 58), 40) > 500;
    });
}

TEST_F(StageScreenshots, CodeViewShowsTheReactComponentInItsColours) {
    // The preview text is set from the real export directly, so no export call is made here.
    showFinished([&](SessionItem&, StudioViewState& s) {
        s.canvasMode = CanvasDisplayMode::code;
        s.codeFormat = CodeExportFormat::reactTSX;
        s.codePreviewText = trace->tsx;
    });
    testing::StageWindow window(vm);
    testing::captureWhen(window, "code-tsx.png", [](const QImage& shot) {
        return testing::pixelsNear(shot, QColor(175, 82, 222), 30) > 20 &&  // keywords
               testing::pixelsNear(shot, QColor(0, 122, 255), 30) > 20;    // tags
    });
}

TEST_F(StageScreenshots, ChosenRegionShowsTheMarqueeAndTheHUD) {
    showFinished([](SessionItem&, StudioViewState& s) {
        s.regionSelectMode = true;
        // The pending rect is given in normalised artboard coordinates, so the marquee appears
        // without a drag.
        s.pendingRegionRect = NormalizedRect{0.3, 0.25, 0.4, 0.3};
    });
    testing::StageWindow window(vm);
    ASSERT_TRUE(testing::waitUntil([&] { return window.canvas() && window.canvas()->isPageLoaded(); }));
    // The marquee's hidden attribute clears once the page has applied the pending region.
    ASSERT_TRUE(testing::waitUntil([&] { return !window.page("document.getElementById('region-marquee').hidden").toBool(); }));
    EXPECT_EQ(window.stage().regionHUD()->state(), RegionRetraceHUD::State::selected);
    testing::captureWhen(window, "region-selected.png", [](const QImage& shot) {
        return testing::pixelsNear(shot, kDivider, 24) > 200;  // the marquee's dashed edge and its label
    });
}

TEST_F(StageScreenshots, FailedTraceShowsTheEnginesErrorAndItsWaysOut) {
    ASSERT_FALSE(trace->unreadableError.empty());
    // A session with an error message and no result gives the failed stage.
    SessionItem session;
    session.id = QUuid::createUuid();
    session.title = "not-an-image.png";
    session.mode = TraceMode::facetor;
    session.errorMessage = trace->unreadableError;
    vm.script([&](StudioViewState& s) { s.sessions = {session}; });
    testing::StageWindow window(vm);
    ASSERT_EQ(window.stage().stageKind(), StageKind::failed);
    const QColor error = WCAGStatusColors::errorText();
    testing::captureWhen(window, "failed.png", [&](const QImage& shot) {
        return testing::pixelsNear(shot, error, 12) > 60;  // the failure symbol
    });
}

TEST_F(StageScreenshots, QueuedAndStoppedSessionsShowTheirCards) {
    SessionItem running = testing::sessionOf("frog_mug", trace->result);
    // Dropping the result turns the traced session back into an unfinished one; the waiting
    // session is a copy of it with its own id.
    running.result.reset();
    SessionItem waiting = running;
    waiting.id = QUuid::createUuid();
    waiting.title = "line_chart";
    waiting.mode = TraceMode::accurate;
    vm.script([&](StudioViewState& s) {
        s.sessions = {waiting, running};
        s.selectedSessionID = waiting.id;
        s.isRunning = true;
        s.activeSessionID = running.id;
        // The selected session is queued behind the running one, which is what gives the queued
        // stage.
        s.pendingQueue = {QueuedTrace{waiting.id, "/samples/line_chart.png", TraceMode::accurate}};
    });
    testing::StageWindow window(vm);
    const QColor backdrop = WCAGStatusColors::stageBackdrop();
    // Checks the central half of the capture. With an 812 by 800 capture that is 406 by 400 =
    // 162,400 pixels, and fewer than 160,776 of them may match the backdrop, so something is drawn
    // there. None may match the accent colour.
    auto cardDrawn = [&](const QImage& shot) {
        const QRect centre(shot.width() / 4, shot.height() / 4, shot.width() / 2, shot.height() / 2);
        return testing::pixelsNear(shot, backdrop, 2, centre) < centre.width() * centre.height() * 99 / 100 &&
               testing::pixelsNear(shot, accentColor(), 30, centre) == 0;
    };
    ASSERT_EQ(window.stage().stageKind(), StageKind::queued);
    testing::captureWhen(window, "queued.png", cardDrawn);

    // Clearing the run and the queue leaves the selected session unfinished and idle, which is the
    // stopped stage.
    vm.script([](StudioViewState& s) {
        s.isRunning = false;
        s.activeSessionID.reset();
        s.pendingQueue.clear();
    });
    ASSERT_EQ(window.stage().stageKind(), StageKind::stopped);
    testing::captureWhen(window, "stopped.png", [&](const QImage& shot) {
        return testing::pixelsNear(shot, accentColor(), 20) > 200;  // the prominent "Trace Again"
    });
}

TEST_F(StageScreenshots, QABannerSitsOnItsWarningFillAboveTheResult) {
    showFinished([](SessionItem& session, StudioViewState& s) {
        // needsQAReview on the session and a quality threshold of 0.98 in the state.
        session.needsQAReview = true;
        s.qaMinSSIM = 0.98;
    });
    testing::StageWindow window(vm);
    QWidget* banner = window.stage().qaBanner();
    ASSERT_TRUE(banner->isVisible());
    // The warning fill is translucent, so the expected pixel is that fill composited over the
    // stage's backdrop.
    const QColor fill = over(WCAGStatusColors::warningFill(), WCAGStatusColors::stageBackdrop());
    // The banner's rectangle in window coordinates, the same frame the capture is taken in.
    const QRect strip(banner->mapTo(&window.window(), QPoint(0, 0)), banner->size());
    testing::captureWhen(window, "qa-banner.png", [&](const QImage& shot) {
        // More than half the banner strip must match its fill, and the traced gold field must show
        // below it.
        return testing::pixelsNear(shot, fill, 3, strip) > strip.width() * strip.height() / 2 &&
               testing::pixelsNear(shot, QColor(247, 181, 41), 30) > 2000;
    });
}

TEST_F(StageScreenshots, OnboardingOffersTheDownloadTheImportsAndTheSamples) {
    // A models status with one model entry and its active precision set, which is the state that
    // gives onboarding.
    ModelsStatusDTO status;
    status.activePrecision = "q8";
    status.models = {ModelInfoDTO{"q8", "Q8", "", "", 3.56, 8, false, std::nullopt, true}};
    // The thumbnail cache is filled in advance with each sample under the key ThumbnailStore would
    // use, so the sample tiles draw from memory.
    vm.services().engine->fixturesDirectory = testing::fixturesFolder();
    for (const char* file : {"sample_badge.png", "flowchart.png", "line_chart.png", "wide_logo_alpha.png", "frog_mug.png"}) {
        const auto path = testing::fixturesFolder() / file;
        vm.services().thumbnails->cached[ThumbnailStore::cacheKey(path, ThumbnailStore::kSampleSize)] =
            std::make_shared<RGBAImage>(ImageCodec::loadStraightRGBA(path));
    }
    vm.script([&](StudioViewState& s) { s.modelsStatus = status; });
    testing::StageWindow window(vm);
    ASSERT_EQ(window.stage().stageKind(), StageKind::onboarding);
    testing::captureWhen(window, "onboarding.png", [](const QImage& shot) {
        return testing::pixelsNear(shot, QColor(8, 53, 144), 10) > 100 &&   // the brand mark's fill
               testing::pixelsNear(shot, QColor(110, 186, 72), 12) > 10;    // the frog on its tile
    });
}

}  // namespace
}  // namespace qv::app
