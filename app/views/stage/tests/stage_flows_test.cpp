// The stage's flows on the real web canvas: a trace streaming its first paths, a renderer killed
// under the stage, the region tool from R to undo, Esc during a re-trace, copying the component,
// and a 20 MB drawing.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include <QApplication>
#include <QElapsedTimer>
#include <QPushButton>
#include <QShortcut>
#include <QTest>
#include <QTimer>
#include <QWebEnginePage>

#include "app/viewmodels/testing/recording_studio_view_model.h"
#include "app/views/stage/code_preview_stage.h"
#include "app/views/stage/region_retrace_hud.h"
#include "app/views/stage/stage_overlays.h"
#include "app/views/stage/tests/stage_screen_support.h"
#include "app/views/stage/tests/stage_test_support.h"
#include "app/views/canvas_channel.h"
#include "app/views/svg_web_canvas_view.h"
#include "app/views/widget_windowing.h"
#include "base/imaging/image_codec.h"
#include "tests/support/scratch_folder.h"

namespace qv::app {
namespace {

using testing::RecordingStudioViewModel;

// Builds a finished 160 by 120 session whose only candidate carries `marker` inside an XML comment
// and is filled with `colour`. The comment draws nothing but stays in the mounted markup, where
// pageShows finds it; the fill gives captures a colour to count.
SessionItem markedSession(const std::string& marker, const std::string& colour) {
    CompleteResultDTO result;
    result.winnerName = "facetor";
    result.origWidth = 160;
    result.origHeight = 120;
    CandidateDTO candidate;
    candidate.name = "facetor";
    candidate.svgText = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 160 120'><!--" + marker +
                        "--><rect width='160' height='120' fill='" + colour + "'/></svg>";
    candidate.metrics.ssim = 0.97;
    result.candidates = {candidate};
    return testing::sessionOf(marker, result);
}

// A real view model on fake services with one finished session of `svg`, traced from a real file.
// It sees the windows as the studio's does, so that Undo is taken while the stage's window is
// the active one.
struct TracedViewModel {
    // Writes a real PNG, queues one conversion result (with `svg` as its winner) and one pixel
    // size, then enqueues the file. The answers are queued before enqueueFiles so that the trace
    // it starts finds them waiting. Construction ends once the selected session holds a result and
    // nothing is running.
    explicit TracedViewModel(const std::string& svg) {
        const std::filesystem::path file = scratch / "art.png";
        // Four bytes per pixel, with every channel, alpha included, set to 180.
        RGBAImage picture{std::vector<std::uint8_t>(160 * 120 * 4, 180), 160, 120};
        const std::vector<std::uint8_t> png = ImageCodec::encodePNG(picture);
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        // Takes markedSession's result only for its sizes, winner name and metrics; its SVG is
        // replaced by the caller's.
        CompleteResultDTO result = markedSession("traced", "#4a8").result.value();
        result.candidates[0].svgText = svg;
        result.jobId = "job-1";
        fakes->engine->conversions.queueResult(result);
        fakes->thumbnails->pixelSizes.queueResult(ImagePixelSize{160, 120});
        // The services made from the fakes go to the view model, with real windowing in place of
        // the fake. `owned` stays a member, so `fakes` can still queue answers afterwards.
        StudioViewModelServices services = owned->take();
        services.windowing = std::make_unique<WidgetWindowing>();
        vm = std::make_unique<StudioViewModel>(std::move(services));
        vm->enqueueFiles({file});
        EXPECT_TRUE(testing::waitUntil([&] {
            const SessionItem* session = vm->selectedSession();
            return session != nullptr && session->result.has_value() && !vm->isRunning();
        }));
    }
    ScratchFolder scratch;
    std::unique_ptr<testing::FakeStudioServices> owned = std::make_unique<testing::FakeStudioServices>();
    testing::FakeStudioServices* fakes = owned.get();
    // Declared last, so it is destroyed first, before the fakes it calls and the scratch folder
    // that holds its file.
    std::unique_ptr<StudioViewModel> vm;
};

// Dispatches a synthetic left-button drag between two points given as fractions of the artboard's
// on-screen box. For example, u = 0.2 on an artboard 500 px wide whose left edge is at 100 gives
// clientX 200. The press lands on #viewport, while the move and the release go to window.
void drag(testing::StageWindow& window, double u0, double v0, double u1, double v1) {
    // QString::arg fills every occurrence of the lowest marker, so %3 and %4 each serve both the
    // move and the release.
    window.page(QStringLiteral(
                    "(() => { const r = document.getElementById('artboard').getBoundingClientRect();"
                    "const at = (u, v) => ({clientX: r.left + u * r.width, clientY: r.top + v * r.height, bubbles: true, button: 0});"
                    "document.getElementById('viewport').dispatchEvent(new MouseEvent('mousedown', at(%1, %2)));"
                    "window.dispatchEvent(new MouseEvent('mousemove', at(%3, %4)));"
                    "window.dispatchEvent(new MouseEvent('mouseup', at(%3, %4)));"
                    "return true; })()")
                    .arg(u0)
                    .arg(v0)
                    .arg(u1)
                    .arg(v1));
}

// The engine call is left pending, so the session stays running while the test plays the engine
// and feeds one progress event by hand.
TEST(StageFlows, AStreamingTraceShowsItsPartialDrawingOverTheFooter) {
    testing::FakeStudioServices* fakes = nullptr;
    auto owned = std::make_unique<testing::FakeStudioServices>();
    fakes = owned.get();
    StudioViewModel vm(owned->take());
    ScratchFolder scratch;
    // write creates the path; the PNG bytes below replace its empty contents.
    const auto file = scratch.write("badge.png", "");
    RGBAImage picture{std::vector<std::uint8_t>(160 * 120 * 4, 200), 160, 120};
    const std::vector<std::uint8_t> png = ImageCodec::encodePNG(picture);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    fakes->thumbnails->pixelSizes.queueResult(ImagePixelSize{160, 120});
    vm.enqueueFiles({file});
    // Nothing is queued on conversions, so the call waits here; pendingCall below reaches it.
    ASSERT_TRUE(testing::waitUntil([&] { return fakes->engine->conversions.pendingCount() == 1; }));

    testing::StageWindow window(vm);
    EXPECT_EQ(window.stage().stageKind(), StageKind::running);
    ASSERT_TRUE(testing::waitUntil([&] { return window.canvas() && window.canvas()->isPageLoaded(); }));
    // The scripted engine streams the first shapes of its drawing, unfinished.
    const std::string partial =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 160 120'><!--partial-->"
        "<rect x='10' y='10' width='140' height='60' fill='#e4572e'/><circle cx='50' cy='90' r='22' fill='#4a8'";
    // The event's last field carries the partial markup, whose circle tag is left unclosed the way
    // a stream cut mid-element would leave it.
    fakes->engine->conversions.pendingCall().onProgress(NativePipelineTokenEvent{812, 1, 41.5, partial});
    ASSERT_TRUE(testing::waitUntil([&] { return window.pageShows("partial"); }));
    testing::captureWhen(window, "streaming.png", [](const QImage& shot) {
        // (228, 87, 46) is the streamed rect's #e4572e; more than 1000 pixels within 10 per
        // channel count as drawn.
        return testing::pixelsNear(shot, QColor(228, 87, 46), 10) > 1000;  // the streamed rectangle
    });
    EXPECT_FALSE(window.stage().streamingCard()->isVisible()) << "the drawing replaced the card";
}

// A dead renderer leaves no blank stage: the next session selected shows its drawing.
TEST(StageFlows, KillingTheRendererThenSelectingAnotherSessionShowsItsDrawing) {
    RecordingStudioViewModel vm;
    vm.script([](StudioViewState& s) {
        s.sessions = {markedSession("first", "#e4572e"), markedSession("second", "#2e86e4")};
        s.selectedSessionID = s.sessions[0].id;
    });
    testing::StageWindow window(vm);
    ASSERT_TRUE(testing::waitUntil([&] { return window.pageShows("first"); }));

    // Kills the page's renderer process outright; kill returns 0 only when the signal was sent.
    ASSERT_EQ(::kill(window.canvas()->page()->renderProcessPid(), SIGKILL), 0);
    // The crash must be reported exactly once before the selection changes.
    ASSERT_TRUE(testing::waitUntil([&] { return vm.count("showToast") == 1; }));
    EXPECT_EQ(vm.lastArguments("showToast")->front(), "The canvas stopped unexpectedly and was reloaded.");
    vm.setSelectedSessionID(vm.sessions()[1].id);
    QElapsedTimer clock;
    clock.start();
    // A 10 s limit in place of the default patience, because this is the figure being measured.
    EXPECT_TRUE(testing::waitUntil([&] { return window.pageShows("second"); }, 10000))
        << "the selected session's drawing within 10 s";
    std::printf("[figure] drawing shown %lld ms after selecting, renderer killed before\n",
                static_cast<long long>(clock.elapsed()));
}

// Messages the host does not accept reach nobody: the view model hears nothing of them.
TEST(StageFlows, PageMessagesTheHostRejectsChangeNothing) {
    RecordingStudioViewModel vm;
    vm.script([](StudioViewState& s) {
        s.sessions = {markedSession("only", "#4a8")};
        // The region tool is on, so regionSelected messages reach a host that is ready for them.
        s.regionSelectMode = true;
    });
    testing::StageWindow window(vm);
    ASSERT_TRUE(testing::waitUntil([&] { return window.pageShows("only"); }));
    // postCount counts messages that arrive at the channel. Waiting for all eight below ensures
    // the view model is checked only after each one was delivered.
    const int before = window.canvas()->channel().postCount();
    // Eight posts: bboxes of three and five numbers, one with a string entry, one starting at
    // 0.9995, a zoom with a non-numeric factor, an unknown type, a bare string and a bare number.
    window.page("new QWebChannel(qt.webChannelTransport, c => { const q = c.objects.quorvel;"
                " q.post({type: 'regionSelected', bbox: [0.1, 0.2, 0.3]});"
                " q.post({type: 'regionSelected', bbox: [0.1, 0.2, 0.3, 0.4, 0.5]});"
                " q.post({type: 'regionSelected', bbox: [0.1, '0.2', 0.3, 0.4]});"
                " q.post({type: 'regionSelected', bbox: [0.9995, 0.2, 0.3, 0.4]});"
                " q.post({type: 'zoom', factor: 'twice'});"
                " q.post({type: 'teleport'}); q.post('regionTooSmall'); q.post(42); }); true");
    ASSERT_TRUE(testing::waitUntil([&] { return window.canvas()->channel().postCount() == before + 8; }));
    // Gives any queued reaction time to reach the view model before the check that none did.
    QTest::qWait(100);
    EXPECT_TRUE(vm.calls.empty()) << vm.calls.front().operation;
}

// The group id `base` is what pageShows looks for to see this drawing mounted.
const char* kArtwork =
    "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 160 120'><g id='base'><rect width='160' height='120' "
    "fill='#4a8'/></g></svg>";

// R turns the tool on, a drag selects a region, "Vurur Arizu" re-traces it, one Ctrl+Z restores
// the drawing; Esc during a re-trace cancels it and leaves the region chosen.
TEST(StageFlows, RegionToolFromRToUndo) {
    TracedViewModel traced(kArtwork);
    StudioViewModel& vm = *traced.vm;
    testing::StageWindow window(vm);
    // The app's Undo command, as the main window's menu binds it.
    QShortcut undo(QKeySequence::Undo, &window.window());
    QObject::connect(&undo, &QShortcut::activated, &vm, [&] { vm.undoActiveEdits(); });
    ASSERT_TRUE(testing::waitUntil([&] { return window.pageShows("base"); }));
    // Set once the page shows, so the view model treats the stage's window as the main one when
    // Undo is taken.
    vm.setMainWindow(&window.window());

    QTest::keyClick(window.window().windowHandle(), Qt::Key_R);
    ASSERT_TRUE(vm.regionSelectMode()) << "R turns the region tool on";
    ASSERT_TRUE(testing::waitUntil([&] { return window.page("document.getElementById('viewport').classList.contains('region-select')").toBool(); }));
    // From 20%,20% to 70%,60% of the artboard. On the 160 by 120 viewBox that spans x 32 to 112
    // and y 24 to 72, the box the spliced rect below covers.
    drag(window, 0.2, 0.2, 0.7, 0.6);
    ASSERT_TRUE(testing::waitUntil([&] { return vm.pendingRegionRect().has_value(); }));
    ASSERT_EQ(window.stage().regionHUD()->state(), RegionRetraceHUD::State::selected);

    // Esc while the re-trace runs cancels it; the region stays chosen.
    QTest::mouseClick(testing::visibleButton(window.stage().regionHUD(), "Accurate"), Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([&] { return vm.isRetracingRegion(); }));
    QTest::keyClick(window.window().windowHandle(), Qt::Key_Escape);
    ASSERT_TRUE(testing::waitUntil([&] { return !vm.isRetracingRegion(); }));
    EXPECT_TRUE(vm.pendingRegionRect().has_value());
    EXPECT_EQ(window.stage().regionHUD()->state(), RegionRetraceHUD::State::selected);

    const std::string spliced =
        "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 160 120'><g id='base'><rect width='160' height='120' "
        "fill='#4a8'/></g><g id='region-retrace-1'><rect x='32' y='24' width='80' height='48' fill='#e4572e'/></g></svg>";
    // The result and the applied document are the same splice: the base group plus a
    // region-retrace-1 group.
    RegionRetraceOutcome outcome;
    outcome.result.svgText = spliced;
    outcome.applied.svgText = spliced;
    traced.fakes->engine->regionRetraces.queueResult(outcome);
    // Looked up by its visible label exactly as written, and checked for null before clicking.
    QAbstractButton* facetor = testing::visibleButton(window.stage().regionHUD(), "Vurur Arizu");
    ASSERT_NE(facetor, nullptr);
    QTest::mouseClick(facetor, Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([&] { return window.pageShows("region-retrace-1"); }));
    // Brings the stage's window back to the front, so the QShortcut bound to it receives Ctrl+Z.
    window.window().activateWindow();
    QTest::keyClick(window.window().windowHandle(), Qt::Key_Z, Qt::ControlModifier);
    // The undo renders the document it restored; the fake engine gives it back unchanged.
    auto& renders = traced.fakes->engine->edits;
    // The undo asks the engine to apply edits; the call stays pending until it is resolved below.
    ASSERT_TRUE(testing::waitUntil([&] { return renders.pendingCount() > 0; }, 5000)) << "the undo was taken";
    ApplyEditsResponse restored;
    // Echoes back the document the undo sent, unchanged.
    restored.svgText = renders.pendingCall().svgText;
    renders.resolvePending(restored);
    // Both must hold: the re-traced group is gone and the base is still drawn.
    EXPECT_TRUE(testing::waitUntil([&] { return !window.pageShows("region-retrace-1") && window.pageShows("base"); }))
        << "one undo restores the drawing";
}

TEST(StageFlows, CopyInTheCodeViewPutsTheComponentOnTheClipboard) {
    TracedViewModel traced(kArtwork);
    StudioViewModel& vm = *traced.vm;
    const std::string tsx = "export default function Art() { return <svg viewBox=\"0 0 160 120\" />; }\n";
    // Queued before code mode is chosen, so the export the code view asks for finds its answer.
    traced.fakes->engine->codeExports.queueResult(NativeExportCodeResponse{tsx, "Art.tsx"});
    testing::StageWindow window(vm);
    vm.setCanvasMode(CanvasDisplayMode::code);
    vm.setCodeFormat(CodeExportFormat::reactTSX);
    ASSERT_TRUE(testing::waitUntil([&] { return !vm.codePreviewText().empty(); }, 3000))
        << "the code view shows the component";
    ASSERT_NE(window.stage().codePreview(), nullptr);
    QAbstractButton* copy = testing::visibleButton(window.stage().codePreview(), "Copy React TSX");
    ASSERT_NE(copy, nullptr);
    QTest::mouseClick(copy, Qt::LeftButton);
    // Asserted non-empty first, because back() on an empty container is undefined.
    ASSERT_FALSE(traced.fakes->desktop->plainTextCopies.empty());
    EXPECT_EQ(traced.fakes->desktop->plainTextCopies.back(), tsx);
}

// 58,664 paths in 20 MB: the page mounts them while the stage keeps answering.
TEST(StageFlows, ATwentyMegabyteDrawingMountsWhileTheStageStaysResponsive) {
    constexpr int kPaths = 58664;
    constexpr std::size_t kBytes = 20'000'000;
    std::string svg = "<svg xmlns='http://www.w3.org/2000/svg' viewBox='0 0 2000 2000'><!--huge-->";
    // Reserving up front avoids repeated growth; the 4096 bytes of slack cover the last curve's
    // overshoot and the closing tag.
    svg.reserve(kBytes + 4096);
    for (int i = 0; i < kPaths; ++i) {
        // i % 899999 + 100000 always gives six decimal digits (100000 to 999998), so each fill is
        // a valid six-digit hex colour. Paths run 2000 to a row, 60 units apart; for example, i =
        // 4001 starts at M1 120.
        svg += "<path fill='#" + std::to_string(100000 + i % 899999) + "' d='M" + std::to_string(i % 2000) + " " +
               std::to_string(i / 2000 * 60);
        // Curves until the drawing reaches its size evenly over all its paths.
        while (svg.size() < kBytes * static_cast<std::size_t>(i + 1) / kPaths)
            svg += " c1.5 2.5 3.75 4.25 6.5 5.5";
        svg += " z'/>";
    }
    svg += "</svg>";
    RecordingStudioViewModel vm;
    testing::StageWindow window(vm);
    SessionItem session = markedSession("small", "#4a8");
    session.result->candidates[0].svgText = svg;
    // sessionOf made exactly one candidate state, so begin() is the winner's, and its edited text
    // is what the stage shows.
    session.candidateStates.begin()->second.editedSvgText = svg;

    QElapsedTimer clock;
    clock.start();
    vm.script([&](StudioViewState& s) {
        s.sessions = {session};
        s.selectedSessionID = session.id;
    });
    // How long script() took to hand the state to the stage, before the page starts mounting.
    const qint64 handedOver = clock.elapsed();
    int turns = 0;
    qint64 longestGap = 0;
    qint64 lastTurn = clock.elapsed();
    QTimer ticker;
    // Each tick counts one event-loop turn and records the longest time between turns. The first
    // gap is measured from lastTurn, set just before the ticker starts.
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        ++turns;
        longestGap = std::max(longestGap, clock.elapsed() - lastTurn);
        lastTurn = clock.elapsed();
    });
    ticker.start(20);
    // The mount is waited for up to two minutes.
    ASSERT_TRUE(testing::waitUntil([&] { return window.pageShows("huge"); }, 120000));
    const qint64 mounted = clock.elapsed();
    EXPECT_GT(turns, 0) << "the event loop kept turning while the page mounted";
    // Counts the paths in the shadow root, so every path must be mounted, not only the first ones.
    EXPECT_EQ(window.page("document.getElementById('svg-host').shadowRoot.querySelectorAll('path').length").toInt(),
              kPaths);
    std::printf("[figure] 20 MB drawing: handed to the page in %lld ms, mounted after %lld ms, "
                "%d event-loop turns meanwhile, longest pause %lld ms\n",
                static_cast<long long>(handedOver), static_cast<long long>(mounted), turns,
                static_cast<long long>(longestGap));
}

}  // namespace
}  // namespace qv::app
