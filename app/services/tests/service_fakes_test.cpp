// The scripted doubles behave as the tests that drive them rely on: queued answers settle at once
// after their prelude, unscripted calls wait until the test settles them, failures reach the
// caller as the exception queued, and published state announces itself as the real services do.

#include <gtest/gtest.h>

#include "app/services/testing/fake_brand_palette_store.h"
#include "app/services/testing/fake_folder_watcher.h"
#include "app/services/testing/fake_studio_engine_backend.h"

namespace qv::app::testing {
namespace {

// A result with only the job identifier set, enough for a test to tell two results apart.
CompleteResultDTO resultWithJob(const std::string& jobId) {
    CompleteResultDTO result;
    result.jobId = jobId;
    return result;
}

TEST(ScriptedOperationTest, QueuedAnswerSettlesAtOnceAfterItsPreludeAndPendingCallsWaitForTheTest) {
    FakeStudioEngineBackend backend;
    std::vector<std::int64_t> tokensSeen;
    auto onProgress = [&](const NativePipelineProgress& event) {
        tokensSeen.push_back(std::get<NativePipelineTokenEvent>(event).tokens);
    };
    // The two token events are the prelude, delivered to the progress callback before the queued
    // result settles the call.
    backend.conversions.queueResult(resultWithJob("aaaaaaaaaaaa"),
                                    FakeStudioEngineBackend::reporting(
                                        {NativePipelineTokenEvent{1, 1, 0, {}}, NativePipelineTokenEvent{2, 1, 0, {}}}));

    QFuture<CompleteResultDTO> first =
        backend.convert("a.png", TraceMode::fast, true, std::nullopt, 12000, onProgress, {});
    // The queued answer is used up by this first call, and its future has already finished when
    // convert returns.
    ASSERT_TRUE(first.isFinished());
    EXPECT_EQ(first.result().jobId, "aaaaaaaaaaaa");
    EXPECT_EQ(tokensSeen, (std::vector<std::int64_t>{1, 2}));

    std::stop_source stop;
    // Nothing is left in the queue, so this call stays pending until the test settles it.
    QFuture<CompleteResultDTO> second =
        backend.convert("b.png", TraceMode::facetor, false, true, 12000, onProgress, stop.get_token());
    EXPECT_FALSE(second.isFinished());
    ASSERT_EQ(backend.conversions.pendingCount(), 1u);
    stop.request_stop();
    // The call records the caller's stop token, so a stop requested after the call is visible
    // through the pending entry.
    EXPECT_TRUE(backend.conversions.pendingCall().stop.stop_requested());
    // Settling with an exception finishes the future at once, and result() then rethrows it.
    backend.conversions.failPending(OperationCancelled());
    ASSERT_TRUE(second.isFinished());
    EXPECT_THROW(second.result(), OperationCancelled);

    // Every call is recorded with its arguments, the pending one included.
    ASSERT_EQ(backend.conversions.calls.size(), 2u);
    EXPECT_EQ(backend.conversions.calls[1].imageURL, "b.png");
    EXPECT_EQ(backend.conversions.calls[1].mode, TraceMode::facetor);
    EXPECT_EQ(backend.conversions.calls[1].stripBackground, std::optional<bool>(true));
}

TEST(ScriptedOperationTest, VoidOperationStreamsItsEventsAndEndsWithTheQueuedFailure) {
    FakeStudioEngineBackend backend;
    std::vector<std::string> stages;
    // The queued failure carries a streamed prelude, which the callback receives before the future
    // ends.
    backend.downloads.queueFailure(std::runtime_error("disk full"),
                                   FakeStudioEngineBackend::streaming({ModelDownloadStage{"Starting Q8 checkpoint download..."}}));

    QFuture<void> download = backend.downloadModelStream(
        "q8", [&](const ModelDownloadStreamEvent& event) { stages.push_back(std::get<ModelDownloadStage>(event).message); },
        {});
    ASSERT_TRUE(download.isFinished());
    EXPECT_EQ(stages, (std::vector<std::string>{"Starting Q8 checkpoint download..."}));
    // waitForFinished rethrows the queued runtime_error itself, with its message intact, instead
    // of wrapping it in another type.
    try {
        download.waitForFinished();
        FAIL() << "the queued failure did not reach the caller";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "disk full");
    }
}

TEST(FakeStudioEngineBackendTest, StateChangesAnnounceThemselvesOnlyForANewValue) {
    FakeStudioEngineBackend backend;
    int changed = 0;
    int stateChanged = 0;
    QObject::connect(&backend, &StudioEngineBackend::changed, [&] { ++changed; });
    QObject::connect(&backend, &StudioEngineBackend::stateChanged, [&] { ++stateChanged; });

    backend.setState(EngineState::ready(false, "q8", true));
    // Setting the same state again does not announce a state change.
    backend.setState(EngineState::ready(false, "q8", true));
    backend.setBridge(47821, "token");

    // The state is announced once for the two equal settings, while changed is expected three
    // times over the three setter calls.
    EXPECT_EQ(stateChanged, 1);
    EXPECT_EQ(changed, 3);
    // The base URL is built from the bridge port on 127.0.0.1.
    EXPECT_EQ(backend.baseURL(), std::optional<std::string>("http://127.0.0.1:47821"));
    EXPECT_EQ(backend.cacheDirectoryURL("BF16").filename(), "models--bf16");
}

TEST(FakeFolderWatcherTest, StartHandsOverExistingFilesAndAVanishedFolderStopsTheWatch) {
    FakeFolderWatcher watcher;
    // The files the fake start hands over as already present.
    watcher.existingFiles = {"/w/a.png", "/w/b.png"};
    std::vector<std::filesystem::path> handedOver;
    std::vector<FolderWatchProblem> problems;
    QObject::connect(&watcher, &FolderWatcher::problemFound,
                     [&](const FolderWatchProblem& problem) { problems.push_back(problem); });

    ASSERT_TRUE(watcher.start("/w", true, std::nullopt, true, [&](const auto& files) {
        handedOver.insert(handedOver.end(), files.begin(), files.end());
    }));
    // Both existing files are handed over before start returns, and processedCount counts them.
    EXPECT_EQ(handedOver.size(), 2u);
    EXPECT_EQ(watcher.processedCount(), 2);

    // Reporting a missing folder both emits problemFound and ends the watch.
    watcher.report({FolderWatchProblem::Kind::folderUnavailable, "/w", "gone"});
    EXPECT_FALSE(watcher.isWatching());
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].root, "/w");
    // A delivery after the watch has ended never reaches the callback.
    watcher.deliver({"/w/c.png"});
    EXPECT_EQ(handedOver.size(), 2u);
}

TEST(FakeBrandPaletteStoreTest, AddsThroughTheSharedParserAndRefusesTextWithoutColours) {
    FakeBrandPaletteStore store;
    // The parser finds no colour in "red, #12", so nothing is added.
    EXPECT_FALSE(store.addPalette("Brand", "red, #12").has_value());
    // A blank name is replaced by "Custom Palette".
    const std::optional<BrandPalette> added = store.addPalette("   ", "#FFF 0a84ff");
    ASSERT_TRUE(added.has_value());
    EXPECT_EQ(added->name, "Custom Palette");
    // The three-digit "#FFF" is expanded and lower-cased, and the bare "0a84ff" gains its '#'.
    EXPECT_EQ(added->hexes, (std::vector<std::string>{"#ffffff", "#0a84ff"}));
    EXPECT_EQ(store.palettes().size(), 4u);
    // Only the accepted addition is persisted: four palettes in the store and one save.
    EXPECT_EQ(store.persistCount, 1);
}

}  // namespace
}  // namespace qv::app::testing
