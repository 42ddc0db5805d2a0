#pragma once
// What the stage's on-screen tests share: the stage in a top-level window of the size it has in
// the studio's main window, captures read back from the X server, waits with a generous limit,
// the page inside the web canvas, and one trace of a bundled sample by the real engine.

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QImage>
#include <QWidget>

#include "app/model/result_records.h"
#include "app/model/session_state.h"
#include "app/views/stage/canvas_stage_view.h"
#include "app/views/testing/x_screen_capture.h"

namespace qv::app {

class StudioViewModel;
class SVGWebCanvasView;

namespace testing {

// The main window is 1320 by 800; the sidebar takes 214 and the inspector 294.
inline constexpr int kStageWindowWidth = 1320 - 214 - 294;
inline constexpr int kStageWindowHeight = 800;
// Slow machines start the web engine slowly; nothing here should come near this.
inline constexpr int kPatienceMs = 30000;

bool waitUntil(const std::function<bool()>& condition, int limitMs = kPatienceMs);

// The stage on the real web canvas, alone in a window of its size in the main window.
class StageWindow {
  public:
    explicit StageWindow(StudioViewModel& vm);
    ~StageWindow();

    QWidget& window() { return *window_; }
    CanvasStageView& stage() { return *stage_; }
    // The web canvas, once the stage made one.
    SVGWebCanvasView* canvas() const;
    // What the X server shows of the window.
    QImage capture() const;
    // Runs a script in the canvas page and waits for its result.
    QVariant page(const QString& script) const;
    // Whether the page has mounted an SVG whose markup holds `marker`.
    bool pageShows(const QString& marker) const;

  private:
    std::unique_ptr<QWidget> window_;
    CanvasStageView* stage_;
};

// Captures until `fact` holds of the capture (then saved as build/artifacts/studio/<name>), or
// the limit passes; returns the last capture.
QImage captureWhen(StageWindow& stage, const std::string& name, const std::function<bool(const QImage&)>& fact);

// The bundled samples the build draws.
std::filesystem::path fixturesFolder();
// The badge sample traced once per process by the real engine in the tracer mode, its SVG as a
// React component, and the real engine's error for a file that is not an image.
struct RealTrace {
    CompleteResultDTO result;
    std::string tsx;
    std::string unreadableError;
};
const RealTrace& realBadgeTrace();
// A finished session of the result, its winner selected with its state.
SessionItem sessionOf(const std::string& title, const CompleteResultDTO& result);

}  // namespace testing
}  // namespace qv::app
