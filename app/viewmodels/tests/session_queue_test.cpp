// Images becoming sessions and queued traces, the queue running one trace at a time, stopping,
// and a change of the selected session's mode.

#include <fstream>

#include <gtest/gtest.h>

#include "app/viewmodels/tests/view_model_fixture.h"

namespace qv::app::testing {
namespace {

// Fixture with two readers that turn the view model's waiting queue and the fake engine's recorded
// conversions into bare file names, so each test can compare plain string lists.
class SessionQueue : public ViewModelTest {
  protected:
    // File names of the traces still waiting, in queue order. The running trace is not among them,
    // because a started trace leaves the queue.
    std::vector<std::string> queuedNames() const {
        std::vector<std::string> names;
        for (const QueuedTrace& entry : vm->pendingQueue()) names.push_back(entry.url.filename().string());
        return names;
    }
    // File names of every image the fake engine was asked to convert, in call order, which shows
    // which traces actually started and in what order.
    std::vector<std::string> convertedNames() const {
        std::vector<std::string> names;
        for (const ConvertCall& call : fakes->engine->conversions.calls)
            names.push_back(call.imageURL.filename().string());
        return names;
    }
};

// Three unsorted images are expected to be ordered A.png, b.png, c.jpg. Only the first of that
// order is traced and the other two wait in that order. The session list puts the newest session
// on top, so the titles read in reverse. Titles are the file stems without their extensions.
TEST_F(SessionQueue, SortsByPlainNameTracesTheFirstAndListsTheNewestOnTop) {
    enqueue({image("b.png"), image("A.png"), image("c.jpg")});
    EXPECT_EQ(sessionTitles(), (std::vector<std::string>{"c", "b", "A"}));
    EXPECT_EQ(convertedNames(), std::vector<std::string>{"A.png"});
    EXPECT_EQ(queuedNames(), (std::vector<std::string>{"b.png", "c.jpg"}));
    ASSERT_NE(vm->selectedSession(), nullptr);
    // The selected and active session is the one being traced, not the newest session on top.
    EXPECT_EQ(vm->selectedSession()->title, "A");
    EXPECT_EQ(vm->activeSessionID(), vm->selectedSession()->id);
    // The first conversion must be asked with a cap of 12000 tokens.
    EXPECT_EQ(fakes->engine->conversions.calls[0].maxTokens, 12000);
}

// A dropped folder expands in plain string order of the file names: "img10.png" sorts before
// "img2.png" because '1' < '2', so it is traced first. The image in the subfolder is included.
// Dot-named files, dot-named folders, a folder named like an image and a non-image file are all
// left out.
TEST_F(SessionQueue, ExpandsFoldersInPlainStringOrderSkippingHiddenEntriesAndFoldersNamedLikeImages) {
    image("shots/img10.png");
    image("shots/img2.png");
    image("shots/deeper/img3.png");
    image("shots/.hidden.png");
    image("shots/.cache/img0.png");
    // A directory whose name ends in .png, which shows that the extension alone does not make an
    // entry an image.
    std::filesystem::create_directories(scratch / "shots" / "x.png");
    // A regular text file in the folder, which the expected lists show is dropped from the
    // expansion.
    scratch.write("shots/notes.txt", "not an image");
    enqueue({scratch / "shots"});
    EXPECT_EQ(convertedNames(), std::vector<std::string>{"img10.png"});
    EXPECT_EQ(queuedNames(), (std::vector<std::string>{"img2.png", "img3.png"}));
}

// A folder of 1201 images is dropped, then a single image. The folder must become sessions over at
// least three queueChanged emissions rather than all at once. Even so, every folder session must
// land before "later", which ends on top and selected, while the queue keeps folder order and puts
// later.png last.
TEST_F(SessionQueue, ALargeFolderBecomesSessionsOverSeveralStepsInOrderAheadOfALaterDrop) {
    const std::filesystem::path one = image("many/img0000.png");
    // Copies img0000.png to img0001 through img1200, giving 1201 folder images; with later.png
    // that makes the 1202 sessions checked below.
    for (int i = 1; i < 1201; ++i) {
        char name[32];
        // %04d pads to four digits, so plain string order matches numeric order; for example 7
        // gives "img0007.png".
        std::snprintf(name, sizeof name, "many/img%04d.png", i);
        std::filesystem::copy_file(one, scratch / name);
    }
    // Neither call is followed by settle, so the second drop arrives while the folder is still
    // being expanded.
    vm->enqueueFiles({scratch / "many"});
    vm->enqueueFiles({image("later.png")});
    int steps = 0;
    // Connected after both calls, so it counts only the emissions made while settle() runs the
    // later turns of the event loop.
    QObject::connect(vm.get(), &StudioViewModel::queueChanged, [&] { ++steps; });
    settle();
    ASSERT_EQ(vm->sessions().size(), 1202u);
    EXPECT_GE(steps, 3) << "made in more than one turn of the event loop";
    EXPECT_EQ(vm->sessions().front().title, "later");
    // With the newest on top, the last folder image sits just under "later" and the first folder
    // image sits at the bottom.
    EXPECT_EQ(vm->sessions()[1].title, "img1200");
    EXPECT_EQ(vm->sessions().back().title, "img0000");
    EXPECT_EQ(convertedNames(), std::vector<std::string>{"img0000.png"});
    EXPECT_EQ(queuedNames().back(), "later.png");
    EXPECT_EQ(queuedNames().front(), "img0001.png");
    EXPECT_EQ(vm->selectedSession()->title, "later");
}

// Each bad input is enqueued on its own. Every one must leave no session, raise the same warning
// toast, and never reach the engine.
TEST_F(SessionQueue, RefusesWhatIsNotATraceableImageWithOneToastAndAddsNothing) {
    std::filesystem::create_directories(scratch / "empty-folder");
    std::filesystem::create_directories(scratch / "folder.png");
    // Each case carries a name so that SCOPED_TRACE can label a failing input.
    const struct {
        const char* name;
        std::filesystem::path location;
    } cases[] = {
        {"missing file", scratch / "missing.png"},
        {"zero-byte file", scratch.write("empty.png", "")},
        {"GIF", scratch.write("anim.gif", "GIF89a")},
        {"SVG", scratch.write("art.svg", "<svg/>")},
        {"folder without images", scratch / "empty-folder"},
        {"folder named like an image", scratch / "folder.png"},
    };
    // The same view model serves every case, so the expectations must also hold after repeated
    // refusals: no sessions build up.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        enqueue({c.location});
        EXPECT_TRUE(vm->sessions().empty());
        ASSERT_TRUE(vm->toastNotice().has_value());
        EXPECT_EQ(vm->toastNotice()->message, "Unsupported file format. Drop PNG, JPG, WebP, or a folder.");
        EXPECT_EQ(vm->toastNotice()->style, ToastStyle::warning);
    }
    EXPECT_TRUE(fakes->engine->conversions.calls.empty());
}

// Extensions match in any case, and the JPEG and TIFF spellings are accepted. In a drop that still
// holds images, the text file is dropped without a toast. Titles keep the stem's original case.
TEST_F(SessionQueue, AcceptsExtensionsInAnyCaseAndKeepsOnlyTheImagesOfAMixedDrop) {
    enqueue({image("PHOTO.JPEG"), scratch.write("readme.txt", "x"), image("scan.TIFF")});
    EXPECT_EQ(sessionTitles(), (std::vector<std::string>{"scan", "PHOTO"}));
    EXPECT_FALSE(vm->toastNotice().has_value());
}

// The title argument names the session only when exactly one image is enqueued. With two images it
// is ignored and the file stems are used. The mode argument becomes the session's mode.
TEST_F(SessionQueue, ATitleNamesASingleImageOnly) {
    vm->enqueueFiles({image("one.png")}, std::nullopt, TraceMode::fast, "My Logo");
    settle();
    // nullopt is passed for both the second and third arguments, leaving them unset while the
    // title is still given.
    vm->enqueueFiles({image("two.png"), image("three.png")}, std::nullopt, std::nullopt, "Ignored");
    settle();
    EXPECT_EQ(sessionTitles(), (std::vector<std::string>{"two", "three", "My Logo"}));
    // back() is the oldest session, "My Logo", since the newest sessions sit on top.
    EXPECT_EQ(vm->sessions().back().mode, TraceMode::fast);
}

// The fake answers pixel-size queries in the order they were queued: 640×480 for a.png, then
// nothing for b.png. The session with no answer must fall back to 1024×1024.
TEST_F(SessionQueue, ASizeThatCannotBeReadFallsBackToTheDefaultSquare) {
    fakes->thumbnails->pixelSizes.queueResult(ImagePixelSize{640, 480});
    fakes->thumbnails->pixelSizes.queueResult(std::nullopt);
    enqueue({image("a.png"), image("b.png")});
    // Index 1 is a.png, the older session, because index 0 is the newest.
    EXPECT_EQ(vm->sessions()[1].origWidth, 640);
    EXPECT_EQ(vm->sessions()[1].origHeight, 480);
    EXPECT_EQ(vm->sessions()[0].origWidth, 1024);
    EXPECT_EQ(vm->sessions()[0].origHeight, 1024);
}

// An empty clipboard gives a warning. Pasted images are titled with a counter that starts at 1,
// and the later paste shows on top.
TEST_F(SessionQueue, PastedImagesAreNumberedFromOneAndAnEmptyClipboardWarns) {
    fakes->desktop->pasteAnswer = IncomingImage::none();
    // Checked with no settle in between, so the warning must already be set when
    // pasteFromClipboard returns.
    vm->pasteFromClipboard();
    EXPECT_EQ(vm->toastNotice()->message, "No image found on clipboard.");
    fakes->desktop->pasteAnswer = IncomingImage::at(image("paste-1.png"));
    vm->pasteFromClipboard();
    settle();
    fakes->desktop->pasteAnswer = IncomingImage::at(image("paste-2.png"));
    vm->pasteFromClipboard();
    settle();
    EXPECT_EQ(sessionTitles(), (std::vector<std::string>{"Clipboard Image 2", "Clipboard Image 1"}));
}

// A cancelled capture adds nothing and uses up no number: the first real capture is still titled
// "Screen Capture 1", taken from the capture's own counter.
TEST_F(SessionQueue, ACaptureIsEnqueuedUnderItsOwnCounterAndACancelledOneAddsNothing) {
    fakes->desktop->captureAnswer = IncomingImage::none();
    vm->captureScreenRegion();
    settle();
    EXPECT_TRUE(vm->sessions().empty());
    fakes->desktop->captureAnswer = IncomingImage::at(image("capture.png"));
    vm->captureScreenRegion();
    settle();
    EXPECT_EQ(sessionTitles(), std::vector<std::string>{"Screen Capture 1"});
}

// Raw dropped bytes that cannot be read give a toast. Valid PNG bytes are written to a file whose
// name starts with "quorvel-drop-" and ends in .png, and that file becomes the session's source.
TEST_F(SessionQueue, DroppedImageDataBecomesAPrivatePNGAndUnreadableDataWarns) {
    vm->enqueueDroppedImageData({'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e'});
    // The outcome arrives through the event loop, so events are pumped until the toast appears.
    processEventsUntil([&] { return vm->toastNotice().has_value(); });
    EXPECT_EQ(vm->toastNotice()->message, "Couldn't read the dropped image.");

    std::ifstream png(image("drop-source.png"), std::ios::binary);
    // Reads the whole PNG file into bytes; the {} argument is the end-of-stream iterator.
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(png), {}};
    vm->enqueueDroppedImageData(bytes);
    processEventsUntil([&] { return !vm->sessions().empty(); });
    ASSERT_EQ(sessionTitles(), std::vector<std::string>{"Dropped Image 1"});
    const std::filesystem::path written = vm->sessions().front().sourceURL;
    EXPECT_TRUE(written.filename().string().starts_with("quorvel-drop-"));
    EXPECT_EQ(written.extension(), ".png");
    // The test removes the written file itself.
    std::filesystem::remove(written);
}

// The dropped bytes are valid, but writing them fails. A warning toast carrying the prefixed
// reason is expected, and no session.
TEST_F(SessionQueue, DroppedImageDataThatCannotBeWrittenIsReportedAndNotEnqueued) {
    // The private folder's place is taken by a file, so nothing can be written there.
    const std::filesystem::path runtime = scratch / "runtime";
    scratch.write("runtime", "a file, not a folder");
    // Points XDG_RUNTIME_DIR at a regular file so the write location cannot be used. The final 1
    // overwrites any existing value.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    std::ifstream png(image("drop-source.png"), std::ios::binary);
    vm->enqueueDroppedImageData({std::istreambuf_iterator<char>(png), {}});
    processEventsUntil([&] { return vm->toastNotice().has_value(); });
    // Unset as soon as the outcome is in, so later tests do not inherit the broken location.
    unsetenv("XDG_RUNTIME_DIR");
    EXPECT_TRUE(vm->toastNotice()->message.starts_with("Couldn't save the dropped image: "));
    EXPECT_EQ(vm->toastNotice()->style, ToastStyle::warning);
    EXPECT_TRUE(vm->sessions().empty());
}

// A second enqueue while a trace runs has to wait. There is still one conversion, the new session
// is selected, and as the only waiting entry it sits at queue position 1, so positions count from
// 1.
TEST_F(SessionQueue, EnqueueingWhileATraceRunsSelectsTheNewSessionAndWaits) {
    enqueue({image("first.png")});
    enqueue({image("second.png")});
    EXPECT_EQ(fakes->engine->conversions.calls.size(), 1u);
    EXPECT_EQ(vm->selectedSession()->title, "second");
    EXPECT_EQ(vm->queuePosition(vm->selectedSession()->id), 1);
    EXPECT_EQ(vm->queuePosition(*vm->activeSessionID()), std::nullopt)
        << "the running session has left the queue";
    // Finishing the first trace starts the waiting one, so both file names then appear in call
    // order.
    finishTrace(resultOf({candidate("greedy", 0.99)}, "greedy"));
    EXPECT_EQ(convertedNames(), (std::vector<std::string>{"first.png", "second.png"}));
}

// Stopping while tokens stream gives the toast "Trace stopped", signals the running call's stop
// token, and starts the next image once. Late progress from the stopped call, and its cancellation
// failure, must start nothing more and leave the new run untouched.
TEST_F(SessionQueue, StoppingDuringDecodingStartsTheNextTraceExactlyOnce) {
    enqueue({image("a.png"), image("b.png")});
    // The first call, kept so that its progress callback can be driven after the stop.
    ConvertCall& running = fakes->engine->conversions.pendingCall();
    // In order, the fields are: tokens so far, a value no test here checks, tokens per second, and
    // a partial SVG.
    running.onProgress(NativePipelineTokenEvent{40, 1, 12.5, "<svg id='a'/>"});
    vm->cancelActiveJob();
    EXPECT_EQ(vm->toastNotice()->message, "Trace stopped");
    EXPECT_TRUE(running.stop.stop_requested());
    settle();
    ASSERT_EQ(convertedNames(), (std::vector<std::string>{"a.png", "b.png"}));

    // What the stopped run still delivers changes nothing and starts nothing.
    const QUuid runningNow = *vm->activeSessionID();
    running.onProgress(NativePipelineTokenEvent{80, 1, 13.0, "<svg id='late'/>"});
    // Index 0 fails the stopped first call, not the newly running one.
    fakes->engine->conversions.failPending(OperationCancelled(), 0);
    settle();
    EXPECT_EQ(fakes->engine->conversions.calls.size(), 2u);
    EXPECT_EQ(vm->activeSessionID(), runningNow);
    // The late SVG must not appear as the new run's partial drawing.
    EXPECT_EQ(vm->livePartialSVG(), std::nullopt);
    EXPECT_TRUE(vm->isRunning());
}

// Cancelling a queued session that already holds a result keeps that session. Cancelling a fresh
// queued session removes it, moves the selection to the top session, and toasts "Removed from
// queue".
TEST_F(SessionQueue, CancellingAQueuedSessionKeepsOneWithAResultAndMovesTheSelection) {
    // The returned id belongs to a finished session, which the final title list shows is titled
    // "art".
    const QUuid traced = tracedSession(resultOf({candidate("greedy", 0.99)}, "greedy"));
    enqueue({image("long.png"), image("next.png")});
    vm->setSelectedSessionID(traced);
    // "long" is running, so this re-trace waits in the queue.
    vm->retraceCurrentSession(TraceMode::fast);
    // The session survives the cancel because it holds a result.
    vm->cancelQueuedSession(traced);
    EXPECT_NE(session(traced), nullptr);

    const QUuid queued = vm->sessions().front().id;  // "next", waiting behind the running "long"
    vm->setSelectedSessionID(queued);
    vm->cancelQueuedSession(queued);
    // "next" is gone; the re-traced "art" keeps its place below "long".
    EXPECT_EQ(sessionTitles(), (std::vector<std::string>{"long", "art"}));
    EXPECT_EQ(vm->selectedSessionID(), vm->sessions().front().id);
    EXPECT_EQ(vm->toastNotice()->message, "Removed from queue");
}

// Stopping with nothing running must not raise a toast.
TEST_F(SessionQueue, StopWithNothingRunningShowsNothing) {
    vm->cancelActiveJob();
    EXPECT_FALSE(vm->toastNotice().has_value());
}

// With no session, a mode request only sets the mode for new traces. On a traced session with a
// colour edit, it asks first and the picker shows the session's mode until the user confirms;
// confirming re-traces in the new mode. While that re-trace runs, a further request is refused:
// the picker stays put and nothing is queued.
TEST_F(SessionQueue, AModeChangeReTracesAtOnceAsksFirstWhenEditedAndSnapsBackWhileRunning) {
    vm->requestModeSwitch(TraceMode::fast);
    EXPECT_EQ(vm->selectedMode(), TraceMode::fast) << "no session: the mode of new traces";

    // Traced in fast mode, the mode chosen above.
    tracedSession(resultOf({candidate("greedy", 0.99)}, "greedy"));
    // A colour override counts as an edit, so the mode switch asks first.
    vm->setColorOverride("#000000", "#ff0000");
    vm->requestModeSwitch(TraceMode::accurate);
    EXPECT_EQ(vm->pendingModeSwitch(), TraceMode::accurate);
    EXPECT_EQ(vm->selectedMode(), TraceMode::fast) << "the picker shows the session's mode again";
    vm->confirmPendingModeSwitch();
    EXPECT_EQ(vm->pendingModeSwitch(), std::nullopt);
    settle();
    // Two conversions: the original trace and the confirmed re-trace in accurate mode.
    ASSERT_EQ(fakes->engine->conversions.calls.size(), 2u);
    EXPECT_EQ(fakes->engine->conversions.calls[1].mode, TraceMode::accurate);

    vm->requestModeSwitch(TraceMode::facetor);  // while that re-trace runs
    EXPECT_EQ(vm->selectedMode(), TraceMode::accurate);
    EXPECT_EQ(vm->pendingQueueCount(), 0);
}

// An engine failure puts the message on the session and flags it for QA review. The banner and a
// high-priority spoken announcement repeat the message, the engine's runtime state is synced once,
// and the run ends. Later, the queue carries on past another failure, and each failure adds one to
// the QA count.
TEST_F(SessionQueue, AnEngineFailureMarksTheSessionAndTheQueueGoesOn) {
    enqueue({image("a.png")});
    fakes->engine->conversions.failPending(std::runtime_error("Could not open image at /x/a.png"));
    settle();
    const SessionItem& failed = vm->sessions().front();
    EXPECT_EQ(failed.errorMessage, "Could not open image at /x/a.png");
    EXPECT_TRUE(failed.needsQAReview);
    EXPECT_EQ(vm->errorBanner(), "Could not open image at /x/a.png");
    EXPECT_EQ(
        fakes->system->announcements.back(),
        (SpokenAnnouncement{"Trace failed: Could not open image at /x/a.png", AnnouncementPriority::high}));
    EXPECT_EQ(fakes->engine->syncRuntimeStateCalls, 1);
    EXPECT_EQ(vm->needsQACount(), 1);
    EXPECT_FALSE(vm->isRunning());

    enqueue({image("b.png"), image("c.png")});
    // Only b.png fails here; c.png still starts afterwards, as the conversion list shows.
    fakes->engine->conversions.failPending(std::runtime_error("Decoding failed."));
    settle();
    EXPECT_EQ(convertedNames(), (std::vector<std::string>{"a.png", "b.png", "c.png"}));
    EXPECT_EQ(vm->needsQACount(), 2);
}

}  // namespace
}  // namespace qv::app::testing
