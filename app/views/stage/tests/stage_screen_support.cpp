/*
 * Drives the on-screen stage tests. waitUntil polls a condition and runs a nested event loop in 20
 * ms slices between polls, so Qt timers, painting and the web page keep working during every wait;
 * the other helpers build on it. StageWindow puts the stage in a fixed-size top-level window and
 * finds its web canvas by child lookup. Its page method runs scripts in the canvas and waits for
 * their asynchronous answers, and pageShows and captureWhen are built on that. realBadgeTrace runs
 * the real engine once per process, and sessionOf turns any result into a finished session with
 * its winner selected.
 */
#include "app/views/stage/tests/stage_screen_support.h"

#include <fstream>
#include <memory>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFuture>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>
#include <gtest/gtest.h>

#include "app/services/native_studio_engine_backend.h"
#include "app/viewmodels/winner_match.h"
#include "app/views/svg_web_canvas_view.h"

namespace qv::app::testing {
namespace {

// Runs a local event loop for `milliseconds`, so queued signals, timers and web-engine replies are
// handled while the caller waits.
void spin(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

template <class T>
T await(QFuture<T> future) {
    EXPECT_TRUE(waitUntil([&] { return future.isFinished(); }, 120000));
    return future.result();
}

std::filesystem::path artifactsFolder() {
    // create_directories does nothing when the folder already exists, so every capture can call
    // this.
    const std::filesystem::path folder = std::filesystem::path(QV_BINARY_DIR) / "artifacts/studio";
    std::filesystem::create_directories(folder);
    return folder;
}

}  // namespace

// Checks the condition before the first spin, so a condition that already holds returns at once.
// The limit is only checked between polls, so a wait can overrun limitMs by one 20 ms slice plus
// the condition's own run time.
bool waitUntil(const std::function<bool()>& condition, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs)
            return false;
        spin(20);
    }
    return true;
}

StageWindow::StageWindow(StudioViewModel& vm) : window_(std::make_unique<QWidget>()) {
    window_->setWindowTitle(QStringLiteral("Quorvel stage"));
    window_->setFixedSize(kStageWindowWidth, kStageWindowHeight);
    // The stage is parented to window_, so destroying window_ also deletes it; stage_ is a
    // non-owning pointer into that tree.
    stage_ = new CanvasStageView(vm, window_.get());
    stage_->setGeometry(window_->rect());
    window_->move(0, 0);
    window_->show();
    window_->activateWindow();
    // Waits until the window is really exposed, so the first capture and the web view have a
    // mapped window to work with.
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
}

StageWindow::~StageWindow() = default;

SVGWebCanvasView* StageWindow::canvas() const {
    // findChild searches all descendants and gives nullptr until the stage has created a canvas,
    // which is why callers test canvas() before use.
    return stage_->findChild<SVGWebCanvasView*>();
}

QImage StageWindow::capture() const {
    QScreen* screen = window_->screen();
    // Grabs the native window and converts to RGB32, the 32-bit layout pixelsNear reads scanlines
    // as.
    return screen->grabWindow(window_->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

QVariant StageWindow::page(const QString& script) const {
    SVGWebCanvasView* view = canvas();
    if (view == nullptr)
        return {};
    // Shared with the callback: an answer that comes after the wait gave up lands here, not on a
    // stack frame that is gone.
    struct Answer {
        bool done = false;
        QVariant value;
    };
    auto answer = std::make_shared<Answer>();
    view->page()->runJavaScript(script, [answer](const QVariant& value) {
        answer->value = value;
        answer->done = true;
    });
    // After 5 s this gives up with an invalid QVariant, which toBool reads as false and toInt as
    // 0. Callers polling through waitUntil simply try again.
    if (!waitUntil([&] { return answer->done; }, 5000))
        return {};
    return answer->value;
}

bool StageWindow::pageShows(const QString& marker) const {
    // False when #svg-host is not in the page yet, when its shadow root has no #svg-wrap, or when
    // the script times out.
    return page("(() => { const host = document.getElementById('svg-host'); if (!host) return false;"
                " const w = host.shadowRoot.getElementById('svg-wrap');"
                " return !!w && w.innerHTML.includes(" + QStringLiteral("'%1'").arg(marker) + "); })()")
        .toBool();
}

// Counts pixels whose red, green and blue each lie within `tolerance` of `colour`, ignoring alpha.
// For example, tolerance 10 around (228, 87, 46) accepts (236, 80, 50). A null area means the
// whole image, and any area is clipped to the image first.
int pixelsNear(const QImage& image, const QColor& colour, int tolerance, QRect area) {
    if (area.isNull())
        area = image.rect();
    area = area.intersected(image.rect());
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        // Reads each line as QRgb values, which assumes a 32-bit format such as the one capture()
        // produces.
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = line[x];
            if (std::abs(qRed(p) - colour.red()) <= tolerance && std::abs(qGreen(p) - colour.green()) <= tolerance &&
                std::abs(qBlue(p) - colour.blue()) <= tolerance)
                ++count;
        }
    }
    return count;
}

QImage captureWhen(StageWindow& stage, const std::string& name, const std::function<bool(const QImage&)>& fact) {
    QImage shot;
    // Takes a fresh capture on every poll, so the frame that is tested is also the one saved and
    // returned.
    const bool held = waitUntil([&] {
        shot = stage.capture();
        return fact(shot);
    });
    EXPECT_TRUE(held) << name << ": the capture never showed what it should";
    const std::filesystem::path file = artifactsFolder() / name;
    // The last capture is saved even when the fact never held, so the failing frame can still be
    // looked at.
    EXPECT_TRUE(shot.save(QString::fromStdString(file.string()))) << file;
    return shot;
}

std::filesystem::path fixturesFolder() {
    return std::filesystem::path(QV_BINARY_DIR) / "cli/quorvel-resources/fixtures";
}

const RealTrace& realBadgeTrace() {
    // A function-local static is initialised once, on the first call. Every later call, in any
    // test, reuses this one real trace.
    static const RealTrace trace = [] {
        NativeStudioEngineBackendConfig config;
        config.bridgeFileURL = std::filesystem::temp_directory_path() / "qv-stage-screens-bridge.json";
        NativeStudioEngineBackend engine(config);
        RealTrace made;
        made.result = await(engine.convert(fixturesFolder() / "sample_badge.png", TraceMode::facetor, true,
                                           std::nullopt, StudioEngineBackend::kTraceTokenBudget, {}, {}));
        // Uses the winner's SVG, or the first candidate when winnerIndex finds none.
        const std::string svg = made.result.candidates.at(winnerIndex(made.result).value_or(0)).svgText;
        made.tsx = await(engine.exportCode(svg, CodeExportFormat::reactTSX, "SampleBadge", {}, {})).code;
        const std::filesystem::path bogus = std::filesystem::temp_directory_path() / "qv-stage-not-an-image.png";
        std::ofstream(bogus) << "this is not a picture";
        try {
            await(engine.convert(bogus, TraceMode::facetor, true, std::nullopt, StudioEngineBackend::kTraceTokenBudget,
                                 {}, {}));
        } catch (const std::exception& error) {
            made.unreadableError = error.what();
        }
        std::filesystem::remove(bogus);
        // Lets the engine's workers finish before the engine is destroyed at the end of this
        // lambda.
        engine.waitForWorkers();
        return made;
    }();
    return trace;
}

SessionItem sessionOf(const std::string& title, const CompleteResultDTO& result) {
    SessionItem session;
    session.id = QUuid::createUuid();
    session.title = title;
    session.mode = TraceMode::facetor;
    session.origWidth = result.origWidth;
    session.origHeight = result.origHeight;
    // The same winner-or-first choice as realBadgeTrace, so the selected index and the stored
    // state name the same candidate.
    const std::size_t winner = winnerIndex(result).value_or(0);
    session.selectedCandidateIndex = static_cast<std::int64_t>(winner);
    const CandidateDTO& candidate = result.candidates.at(winner);
    CandidateSessionState state;
    state.baseSvgText = candidate.svgText;
    state.editedSvgText = candidate.svgText;
    state.metrics = candidate.metrics;
    // A candidate without its own difference image falls back to the result's.
    state.diffPngB64 = candidate.diffPngB64.empty() ? result.diffPngB64 : candidate.diffPngB64;
    state.inspection = candidate.inspection;
    // Only the winner gets a state, keyed by its candidate name.
    session.candidateStates[candidate.name] = state;
    session.result = result;
    return session;
}

}  // namespace qv::app::testing
