// The region HUD: its three states, the region's size in source pixels, the hint's width rule and
// what each button asks of the view model.
#include <gtest/gtest.h>

#include <QLabel>

#include "app/views/stage/region_retrace_hud.h"
#include "app/views/stage/tests/stage_test_support.h"

namespace qv::app {
namespace {

using testing::RecordingStudioViewModel;

// Builds a finished facetor session whose source image has the given width and height, so region
// sizes can be measured against it.
SessionItem sourceOf(std::int64_t width, std::int64_t height) {
    SessionItem session = testing::finishedSession(
        "art", testing::resultOf({testing::candidateNamed("facetor", 0.9)}, "facetor", width, height));
    return session;
}

// Each side is the source side times the normalized region side, rounded half away from zero and
// raised to at least 1.
TEST(RegionPixelDimensions, RoundsToWholeSourcePixelsAndNeverBelowOne) {
    struct Case {
        std::int64_t width, height;
        NormalizedRect region;
        std::int64_t w, h;
    };
    // For example, 1200 × 0.25 = 300 and 800 × 0.1 = 80.
    const Case cases[] = {
        {1200, 800, {0, 0, 0.25, 0.1}, 300, 80},
        {3, 3, {0, 0, 0.1, 0.1}, 1, 1},  // 0.3 rounds to 0 and is raised to 1
        {1, 1, {0, 0, 0.002, 0.002}, 1, 1},
        {0, 0, {0, 0, 0.5, 0.5}, 1, 1},  // a source of no size counts as one pixel
        {1000, 1000, {0, 0, 0.0005, 0.0015}, 1, 2},  // halves away from zero
    };
    for (const Case& c : cases) {
        RecordingStudioViewModel vm;
        testing::showSessions(vm, {sourceOf(c.width, c.height)});
        EXPECT_EQ(regionPixelDimensions(vm, c.region), std::make_pair(c.w, c.h)) << c.width << "x" << c.height;
    }
    // With no session at all, the sizes match a 1024 by 1024 source: 0.5 × 1024 = 512 and 0.25 ×
    // 1024 = 256.
    RecordingStudioViewModel nothing;
    EXPECT_EQ(regionPixelDimensions(nothing, {0, 0, 0.5, 0.25}), std::make_pair(std::int64_t(512), std::int64_t(256)));
}

class RegionHUDTest : public ::testing::Test {
  protected:
    // The HUD is built in the initializer, before the session is shown. This works because vm and
    // window are declared before hud and so are constructed first.
    RegionHUDTest() : hud(new RegionRetraceHUD(vm, &window)) {
        testing::showSessions(vm, {sourceOf(1200, 800)});
        window.show();
    }
    // Returns the first visible, non-empty label that is not the hint. That is the HUD's status
    // text.
    QString text() const {
        for (QLabel* label : hud->findChildren<QLabel*>())
            if (label->isVisibleTo(hud) && !label->text().isEmpty() && label->text() != "Drag to refine")
                return label->text();
        return {};
    }
    // Reports whether the "Drag to refine" label is visible within the HUD.
    bool hintShown() const {
        for (QLabel* label : hud->findChildren<QLabel*>())
            if (label->text() == "Drag to refine")
                return label->isVisibleTo(hud);
        return false;
    }
    RecordingStudioViewModel vm;
    QWidget window;
    RegionRetraceHUD* hud;
};

// Select mode with no pending region is the selecting state, which offers Done alone. Done turns
// select mode off.
TEST_F(RegionHUDTest, SelectingShowsTheInstructionAndDone) {
    vm.script([](StudioViewState& s) { s.regionSelectMode = true; });
    hud->refresh(800);
    EXPECT_EQ(hud->state(), RegionRetraceHUD::State::selecting);
    EXPECT_EQ(text(), "Drag a rectangle over the artboard to re-trace (Esc to cancel)");
    EXPECT_EQ(testing::visibleButtonTexts(hud), std::vector<QString>{"Done"});
    testing::visibleButton(hud, "Done")->click();
    EXPECT_EQ(vm.lastArguments("setRegionSelectMode"), std::vector<std::string>{"false"});
}

// A pending region in select mode is the selected state. It shows the region's pixel size, and the
// hint shows only at 660 wide or more.
TEST_F(RegionHUDTest, SelectedShowsTheSizeAndTheThreeChoices) {
    vm.script([](StudioViewState& s) {
        s.regionSelectMode = true;
        s.pendingRegionRect = NormalizedRect{0.5, 0.5, 0.25, 0.1};
    });
    // 0.25 × 1200 = 300 and 0.1 × 800 = 80. The region's origin does not enter the size.
    hud->refresh(660);
    EXPECT_EQ(hud->state(), RegionRetraceHUD::State::selected);
    EXPECT_EQ(text(), QStringLiteral("Region 300\u00d780 px"));
    EXPECT_TRUE(hintShown());
    hud->refresh(659);
    EXPECT_FALSE(hintShown());
    // Each re-trace button passes its mode name, and Cancel drops the pending region.
    EXPECT_EQ(testing::visibleButtonTexts(hud), (std::vector<QString>{"Accurate", "Vurur Arizu", "Cancel"}));
    testing::visibleButton(hud, "Accurate")->click();
    EXPECT_EQ(vm.lastArguments("executeRegionRetrace"), std::vector<std::string>{"accurate"});
    testing::visibleButton(hud, "Vurur Arizu")->click();
    EXPECT_EQ(vm.lastArguments("executeRegionRetrace"), std::vector<std::string>{"facetor"});
    testing::visibleButton(hud, "Cancel")->click();
    EXPECT_EQ(vm.count("cancelPendingRegion"), 1u);
}

// A running re-trace reports the size while a region is pending, and only the generic text once
// none is. Its Cancel stops the active re-trace.
TEST_F(RegionHUDTest, RunningShowsTheSizeWhenARegionIsPendingAndCancels) {
    vm.script([](StudioViewState& s) {
        s.isRetracingRegion = true;
        s.pendingRegionRect = NormalizedRect{0, 0, 0.25, 0.1};
    });
    hud->refresh(800);
    EXPECT_EQ(hud->state(), RegionRetraceHUD::State::running);
    EXPECT_EQ(text(), QStringLiteral("Re-tracing region (300\u00d780 px)\u2026"));
    testing::visibleButton(hud, "Cancel")->click();
    EXPECT_EQ(vm.count("cancelActiveRegionRetrace"), 1u);
    vm.script([](StudioViewState& s) { s.pendingRegionRect.reset(); });
    hud->refresh(800);
    EXPECT_EQ(text(), QStringLiteral("Re-tracing region\u2026"));
}

}  // namespace
}  // namespace qv::app
