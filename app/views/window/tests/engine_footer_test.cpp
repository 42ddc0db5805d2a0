// The engine footer: the six states' texts, indicators and colours, the chevron or Retry, its
// two actions, and the colours read again when the appearance changes.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTest>

#include "app/services/testing/fake_studio_engine_backend.h"
#include "app/views/accessibility_theme.h"
#include "app/views/window/engine_status_footer.h"

namespace qv::app {
namespace {

using Indicator = EngineStatusPresentation::Indicator;

// One row of the presentation table: the engine state fed in, the title, subtitle, indicator and
// colour expected back, and whether Retry is offered. The name only labels a failing row through
// SCOPED_TRACE.
struct FooterCase {
    const char* name;
    EngineState state;
    QString title;
    QString subtitle;
    Indicator indicator;
    QColor colour;
    bool retry;
};

// Every row is checked against the light appearance only. How the colours follow a palette change
// is covered by the last test in this file.
TEST(EngineStatusTexts, EveryStateHasItsTitleSubtitleIndicatorAndColour) {
    const Appearance light = Appearance::light;
    // The third row passes loaded as true yet expects the not-downloaded texts, so a model that is
    // not downloaded outranks the loaded flag. Only the error row expects Retry. The ready and
    // stopped rows compare against literal RGB values instead of the theme helpers.
    const std::vector<FooterCase> cases{
        {"warm", EngineState::ready(true, "q8", true), "CPU Q8 Warm", "CPU (OpenBLAS)", Indicator::dot,
         WCAGStatusColors::successText(light), false},
        {"ready", EngineState::ready(false, "q8", true), "CPU Q8 Ready", "Loads on first trace",
         Indicator::dot, QColor::fromRgbF(0.0f, 0.478f, 1.0f), false},
        {"not downloaded, whatever loaded says", EngineState::ready(true, "bf16", false),
         "AI Model Not Downloaded", "Download BF16 in Settings", Indicator::warningGlyph,
         WCAGStatusColors::warningText(light), false},
        {"error", EngineState::error("Native engine bridge failed: port in use"), "Engine Error",
         "Native engine bridge failed: port in use", Indicator::errorGlyph,
         WCAGStatusColors::errorText(light), true},
        {"stopped", EngineState::stopped(), "Engine Stopped", "Offline", Indicator::dot,
         QColor::fromRgbF(0.557f, 0.557f, 0.576f), false},
        {"starting", EngineState::starting(), "Starting CPU engine\u2026", "Binding local socket",
         Indicator::dot, WCAGStatusColors::warningText(light), false},
    };
    for (const FooterCase& c : cases) {
        SCOPED_TRACE(c.name);
        const EngineStatusPresentation shown = engineStatusPresentation(c.state, light);
        EXPECT_EQ(shown.title, c.title);
        EXPECT_EQ(shown.subtitle, c.subtitle);
        EXPECT_EQ(shown.indicator, c.indicator);
        EXPECT_EQ(shown.colour, c.colour);
        EXPECT_EQ(shown.showsRetry, c.retry);
        // The accessible name joins the title and subtitle, e.g. "Engine status: CPU Q8 Ready,
        // Loads on first trace" for the ready row.
        EXPECT_EQ(engineStatusAccessibleName(shown),
                  QStringLiteral("Engine status: ") + c.title + QStringLiteral(", ") + c.subtitle);
    }
}

// The footer is built over a fake backend with two callbacks that count opens and restarts. The
// backend and both counters are declared before the footer, so they exist when its initializer
// captures them.
class EngineFooter : public ::testing::Test {
  protected:
    testing::FakeStudioEngineBackend backend;
    int opened = 0;
    int restarted = 0;
    // The first callback is the status part's open action and the second is Retry, as the click
    // counts in the next test show.
    EngineStatusFooter footer{backend, [this] { ++opened; }, [this] { ++restarted; }};
};

TEST_F(EngineFooter, FollowsTheBackendAndOffersRetryOnlyWhenTheEngineFailed) {
    // The footer is shown first because isVisible() on the Retry button reports false for any
    // widget whose window is hidden.
    footer.show();
    backend.setState(EngineState::ready(false, "q8", true));
    EXPECT_EQ(footer.statusButton()->titleText(), QStringLiteral("CPU Q8 Ready"));
    EXPECT_TRUE(footer.statusButton()->showsChevron());
    EXPECT_FALSE(footer.retryButton()->isVisible());
    EXPECT_EQ(footer.statusButton()->accessibleName(),
              QStringLiteral("Engine status: CPU Q8 Ready, Loads on first trace"));

    // Going to the error state swaps the chevron for Retry. Retry's accessible name is fixed and
    // does not repeat the error text.
    backend.setState(EngineState::error("boom"));
    EXPECT_FALSE(footer.statusButton()->showsChevron());
    ASSERT_TRUE(footer.retryButton()->isVisible());
    EXPECT_EQ(footer.retryButton()->accessibleName(), QStringLiteral("Retry starting local CPU engine"));
    QTest::mouseClick(footer.retryButton(), Qt::LeftButton);
    EXPECT_EQ(restarted, 1);
    // The status part still opens the model settings in the error state.
    QTest::mouseClick(footer.statusButton(), Qt::LeftButton, {},
                      QPoint(footer.statusButton()->width() - 3, 5));
    // The click lands 3 pixels in from the status button's right edge. It must still count as an
    // open and leave the restart count at one.
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(restarted, 1);
}

// The footer is never shown here. The indicator colour is still expected to be read again from the
// palette.
TEST_F(EngineFooter, TheStatusColourIsReadAgainWhenTheAppearanceChanges) {
    backend.setState(EngineState::error("boom"));
    EXPECT_EQ(footer.statusButton()->indicatorColour(), WCAGStatusColors::errorText(Appearance::light));
    // The saved palette is restored at the end so later tests in the same process start from the
    // light palette again.
    const QPalette saved = QApplication::palette();
    QPalette dark = saved;
    // A dark Window colour with light WindowText. The EXPECT_NE below requires currentAppearance()
    // to report this palette as something other than light.
    dark.setColor(QPalette::Window, QColor(30, 30, 30));
    dark.setColor(QPalette::WindowText, QColor(235, 235, 235));
    QApplication::setPalette(dark);
    // Processing events lets the palette-change events reach the footer before its colour is read
    // again.
    QCoreApplication::processEvents();
    EXPECT_EQ(footer.statusButton()->indicatorColour(), WCAGStatusColors::errorText(currentAppearance()));
    EXPECT_NE(footer.statusButton()->indicatorColour(), WCAGStatusColors::errorText(Appearance::light));
    // The palette is restored and the change events are flushed, so no dark state leaks into the
    // next test.
    QApplication::setPalette(saved);
    QCoreApplication::processEvents();
}

}  // namespace
}  // namespace qv::app
