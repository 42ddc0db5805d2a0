// The canvas's zoom stops and pinch multiplier, the backdrop's cycle and automatic choice, and the
// toast's display time, announcement and hold on the last deletion.

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "app/viewmodels/tests/view_model_fixture.h"

namespace qv::app::testing {
namespace {

class CanvasDisplay : public ViewModelTest {
  protected:
    // A finished session whose winner uses the colours.
    void showArtworkWith(std::vector<ColorEntry> colors) {
        // The winning candidate's inspection colours are the only input the automatic backdrop
        // reads in these cases.
        CandidateDTO art = candidate("greedy", 0.99);
        art.inspection.colors = std::move(colors);
        tracedSession(resultOf({art}, "greedy"));
    }
    // Zooms to `start` from the fitted state by a multiplier.
    void zoomTo(double start) { vm->applyZoomMultiplier(start / vm->zoomScale()); }
};

// Stops run from 0.25 to 6.0. A start of 0.995 goes in to 1.25 rather than 1.0, so a scale just
// below a stop counts as being on it. A start of 0.255 still steps out to 0.25. At either end, the
// button leaves the scale unchanged.
TEST_F(CanvasDisplay, ZoomButtonsStepThroughTheStopsAndStopAtTheEnds) {
    const struct {
        double start;
        bool zoomIn;
        double expected;
    } cases[] = {
        {1.0, true, 1.25},  {0.995, true, 1.25}, {6.0, true, 6.0},   {5.5, true, 6.0},
        {1.0, false, 0.75}, {0.25, false, 0.25}, {0.3, false, 0.25}, {0.255, false, 0.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.start) + (c.zoomIn ? " in" : " out"));
        // After a fit the scale reads 1.0, so zoomTo's multiplier equals the start value.
        vm->zoomFit();
        zoomTo(c.start);
        c.zoomIn ? vm->zoomIn() : vm->zoomOut();
        EXPECT_DOUBLE_EQ(vm->zoomScale(), c.expected);
        // Any button press leaves fit-to-window mode, even when the scale does not change.
        EXPECT_FALSE(vm->fitToWindow());
    }
    vm->zoomFit();
    EXPECT_TRUE(vm->fitToWindow());
    vm->zoomIn();
    EXPECT_DOUBLE_EQ(vm->zoomScale(), 1.25) << "zooming starts from 1.0 after fitting";
}

TEST_F(CanvasDisplay, APinchMultipliesWithinTheLimitsAndNonsenseIsIgnored) {
    const struct {
        double start;
        double multiplier;
        double expected;
    } cases[] = {{5.8, 1.1, 6.0}, {0.3, 0.5, 0.25}, {2.0, 1.5, 3.0}};
    for (const auto& c : cases) {
        vm->zoomFit();
        zoomTo(c.start);
        vm->applyZoomMultiplier(c.multiplier);
        EXPECT_DOUBLE_EQ(vm->zoomScale(), c.expected);
    }
    vm->zoomFit();
    // Zero, negative, infinite and NaN multipliers are ignored, leaving the fitted state and a
    // scale of 1.0.
    for (const double nonsense : {0.0, -2.0, std::numeric_limits<double>::infinity(), std::nan("")}) {
        vm->applyZoomMultiplier(nonsense);
        EXPECT_TRUE(vm->fitToWindow());
        EXPECT_DOUBLE_EQ(vm->zoomScale(), 1.0);
    }
}

// The cycle starts from automatic, so five presses visit every backdrop and wrap back to
// automatic. Each press shows an info toast naming the backdrop.
TEST_F(CanvasDisplay, CyclingTheBackdropWrapsAndSaysWhichOneIsShown) {
    const std::vector<std::pair<CanvasBackdrop, const char*>> cycle{
        {CanvasBackdrop::lightGrid, "Canvas Backdrop: Light Grid"},
        {CanvasBackdrop::darkGrid, "Canvas Backdrop: Dark Grid"},
        {CanvasBackdrop::solidWhite, "Canvas Backdrop: White"},
        {CanvasBackdrop::solidDark, "Canvas Backdrop: Obsidian"},
        {CanvasBackdrop::automatic, "Canvas Backdrop: Auto"},
    };
    for (const auto& [backdrop, toast] : cycle) {
        vm->cycleCanvasBackdrop();
        EXPECT_EQ(vm->canvasBackdrop(), backdrop);
        EXPECT_EQ(vm->toastNotice()->message, toast);
        EXPECT_EQ(vm->toastNotice()->style, ToastStyle::info);
    }
}

// Whitespace is trimmed and the leading "#" is optional. Only three or six hex digits parse. For
// #808080, each channel is 128/255 ≈ 0.502, which linearises to about 0.2159.
TEST_F(CanvasDisplay, RelativeLuminanceReadsThreeOrSixHexDigits) {
    const struct {
        const char* hex;
        std::optional<double> luminance;
    } cases[] = {
        {"#000000", 0.0},        {"#FFF", 1.0},          {" #808080 \n", 0.2159}, {"ffffff", 1.0},
        {"12345", std::nullopt}, {"#ggg", std::nullopt}, {"red", std::nullopt},   {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hex);
        const std::optional<double> luminance = StudioViewModel::relativeLuminance(c.hex);
        ASSERT_EQ(luminance.has_value(), c.luminance.has_value());
        if (luminance) {
            EXPECT_NEAR(*luminance, *c.luminance, 1e-4);
        }
    }
}

// The automatic choice averages the luminance of colours weighted by count. Three black and one
// white give 0.25, which already picks the dark grid. A count of 0 weighs the same as 1, so the
// next case averages 1/3. Colours that do not parse are skipped.
TEST_F(CanvasDisplay, TheAutomaticBackdropFollowsTheArtworksBrightness) {
    const struct {
        const char* name;
        std::vector<ColorEntry> colors;
        CanvasBackdrop expected;
    } cases[] = {
        {"black only", {{"#000000", 5}}, CanvasBackdrop::lightGrid},
        {"white only", {{"#FFF", 1}}, CanvasBackdrop::darkGrid},
        {"three black, one white: 0.25", {{"#000000", 3}, {"#FFFFFF", 1}}, CanvasBackdrop::darkGrid},
        {"counts of 0 and 1 weigh one each",
         {{"#000000", 0}, {"#000000", 1}, {"#FFFFFF", 1}},
         CanvasBackdrop::darkGrid},
        {"named colours are skipped", {{"red", 9}, {"#000000", 1}}, CanvasBackdrop::lightGrid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        showArtworkWith(c.colors);
        EXPECT_EQ(vm->resolvedCanvasBackdrop(), c.expected);
    }
    // An explicit backdrop is returned as is, whatever the artwork's colours.
    vm->setCanvasBackdrop(CanvasBackdrop::solidDark);
    EXPECT_EQ(vm->resolvedCanvasBackdrop(), CanvasBackdrop::solidDark);
}

// With no session, or only colours that do not parse such as "currentColor", the choice follows
// the system's dark or light appearance.
TEST_F(CanvasDisplay, WithoutUsableColoursTheBackdropFollowsTheAppearance) {
    EXPECT_EQ(vm->resolvedCanvasBackdrop(), CanvasBackdrop::lightGrid);
    fakes->windowing->darkAppearance = true;
    EXPECT_EQ(vm->resolvedCanvasBackdrop(), CanvasBackdrop::darkGrid);
    showArtworkWith({{"currentColor", 3}});
    EXPECT_EQ(vm->resolvedCanvasBackdrop(), CanvasBackdrop::darkGrid);
}

// Success and info toasts last 2600 ms, and a toast with an action lasts 4000 ms. The second info
// toast, shown at 1000 ms, is still up at 3000 and gone by 3600, so it kept its own full 2600 ms.
TEST_F(CanvasDisplay, ToastsHideAfterTheirTimeAndOnlyTheLatestTimerCounts) {
    vm->showToast("Copied", ToastStyle::success);
    advance(2599);
    EXPECT_TRUE(vm->toastNotice().has_value());
    advance(1);
    EXPECT_FALSE(vm->toastNotice().has_value());

    vm->showToast("Removed \"A\"", ToastStyle::info, std::string("Undo"));
    advance(3999);
    EXPECT_TRUE(vm->toastNotice().has_value());
    advance(1);
    EXPECT_FALSE(vm->toastNotice().has_value());

    vm->showToast("first", ToastStyle::info);
    advance(1000);
    vm->showToast("second", ToastStyle::info);
    advance(2000);
    ASSERT_TRUE(vm->toastNotice().has_value()) << "the first toast's timer does not hide the second";
    EXPECT_EQ(vm->toastNotice()->message, "second");
    advance(600);
    EXPECT_FALSE(vm->toastNotice().has_value());
}

TEST_F(CanvasDisplay, WarningsAreAnnouncedWithMediumPriorityAndTheRestLow) {
    vm->showToast("Careful", ToastStyle::warning);
    vm->showToast("Done", ToastStyle::success);
    vm->showToast("Note", ToastStyle::info);
    // Showing a toast also announces its message. Only the warning style gets medium priority.
    EXPECT_EQ(fakes->system->announcements, (std::vector<SpokenAnnouncement>{
                                                {"Careful", AnnouncementPriority::medium},
                                                {"Done", AnnouncementPriority::low},
                                                {"Note", AnnouncementPriority::low},
                                            }));
}

}  // namespace
}  // namespace qv::app::testing
