// The settings window's actions: checkpoint downloads with their disk check, speed and time left,
// cancelling and restarting, deleting, revealing and switching; the design-tool loopback; the
// bridge check; the machine's memory; and the two installers.

#include <gtest/gtest.h>

#include "app/viewmodels/tests/view_model_fixture.h"

namespace qv::app::testing {
namespace {

namespace fs = std::filesystem;

// A status with q8 active and one q8 model of the given size in GB, on a disk with freeGb free.
// The disk-space check reads these two numbers.
ModelsStatusDTO statusWith(double freeGb, double q8SizeGb) {
    ModelsStatusDTO status;
    status.activePrecision = "q8";
    status.freeDiskGb = freeGb;
    status.models = {ModelInfoDTO{"q8", "Q8", "org/q8", "main", q8SizeGb, 16, false, std::nullopt, true}};
    return status;
}

// Progress for the q8 download's model.safetensors file. Its percent is computed by
// downloadPercent from the same byte counts, so the fields agree.
ModelDownloadProgressDTO progressOf(std::int64_t downloaded, std::int64_t total, std::int64_t fileCount = 3) {
    return {"q8", "model.safetensors", 1, fileCount, downloaded, total, downloadPercent(downloaded, total)};
}

class ModelActions : public ViewModelTest {
  protected:
    FakeStudioEngineBackend& engine() { return *fakes->engine; }
    std::string toast() const { return vm->toastNotice() ? vm->toastNotice()->message : ""; }
    // Publishes a status the way start-up does.
    void knowStatus(const ModelsStatusDTO& status) {
        engine().statusRequests.queueResult(status);
        vm->refreshModelsStatus();
    }
    // Delivers an event through the stream callback of the download at that index in start order,
    // 0 being the first started. This lets late events from an earlier download arrive after a
    // newer one has started.
    void send(const ModelDownloadStreamEvent& event, std::size_t download = 0) {
        engine().downloads.pendingCall(download).onEvent(event);
    }
};

TEST_F(ModelActions, TheDiskCheckRefusesADownloadThatWouldNotFitAndSkipsAnUnmeasuredDisk) {
    // A 9.5 GB model is reported as needing about 10.5 GB, 1 GB more. 10.0 GB free is less than
    // that and is refused, and 10.5 GB free is enough. 0 counts as a disk that was not measured,
    // so the check is skipped.
    const struct {
        double freeGb;
        bool refused;
    } cases[] = {{10.0, true}, {10.5, false}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.freeGb);
        // Cancelling first means a download started in an earlier row does not block this row's
        // start.
        vm->cancelModelDownload();
        knowStatus(statusWith(c.freeGb, 9.5));
        // The precision is given as Q8, yet the engine call below asks for q8.
        vm->startModelDownload("Q8");
        EXPECT_EQ(vm->isDownloadingModel(), !c.refused);
        if (c.refused) {
            EXPECT_EQ(vm->modelDownloadError(), "Not enough free disk space (10.0 GB available; Q8 needs ~10.5 GB).");
            EXPECT_EQ(toast(), "Insufficient disk space for Q8 weights");
        } else {
            EXPECT_EQ(vm->modelDownloadError(), std::nullopt);
            EXPECT_EQ(engine().downloads.calls.back().precision, "q8");
            // Before any event arrives, the progress already shows a manifest stage, so the
            // download is seen to have begun.
            EXPECT_EQ(vm->activeDownloadProgress()->file, "Fetching manifest\u2026");
        }
    }
}

TEST_F(ModelActions, TheSpeedIsTheAverageSinceTheStartAndTheTimeLeftNeedsAMeasurableSpeed) {
    // Speed is the bytes so far over the time since the start. At 400 ms the download is still
    // inside the first half second, so no speed is shown. At 10 s, 50,000,000 bytes give 5,000,000
    // bytes a second, and the 50,000,000 bytes left take 10 s at that rate.
    vm->startModelDownload("q8");
    advance(400);
    send(ModelDownloadProgress{progressOf(1'000'000, 100'000'000)});
    EXPECT_EQ(vm->activeDownloadProgress()->downloadedBytes, 1'000'000);
    EXPECT_EQ(vm->downloadSpeedBytesPerSec(), std::nullopt) << "within the first half second";
    advance(9600);
    send(ModelDownloadProgress{progressOf(50'000'000, 100'000'000)});
    EXPECT_DOUBLE_EQ(*vm->downloadSpeedBytesPerSec(), 5'000'000);
    EXPECT_DOUBLE_EQ(*vm->downloadETASeconds(), 10);

    // At 20 s everything is fetched. A speed is still known, but with nothing left there is no
    // time left to show.
    advance(10'000);
    send(ModelDownloadProgress{progressOf(100'000'000, 100'000'000)});
    EXPECT_TRUE(vm->downloadSpeedBytesPerSec().has_value());
    EXPECT_EQ(vm->downloadETASeconds(), std::nullopt) << "nothing left";

    // A new start resets the start time. 100,000 bytes in 100 s is 1000 bytes a second, and a
    // speed of 1 KB/s or less gives no time left.
    vm->cancelModelDownload();
    vm->startModelDownload("q8");
    advance(100'000);
    send(ModelDownloadProgress{progressOf(100'000, 100'000'000)}, 1);
    EXPECT_DOUBLE_EQ(*vm->downloadSpeedBytesPerSec(), 1000);
    EXPECT_EQ(vm->downloadETASeconds(), std::nullopt) << "1 KB/s or slower";
}

TEST_F(ModelActions, StagesShowUntilRealFileCountsArriveAndCompletionMakesTheModelReady) {
    vm->startModelDownload("bf16");
    // A stage text fills the file line only until the first real progress. After that, later
    // stages leave the file name in place.
    send(ModelDownloadStage{"Resolving revision\u2026"});
    EXPECT_EQ(vm->activeDownloadProgress()->file, "Resolving revision\u2026");
    send(ModelDownloadProgress{progressOf(10, 100)});
    send(ModelDownloadStage{"Verifying\u2026"});
    EXPECT_EQ(vm->activeDownloadProgress()->file, "model.safetensors");

    ModelsStatusDTO after = statusWith(50, 9.5);
    after.models[0].downloaded = true;
    // Completion installs the status it carries and asks the engine to sync its runtime state
    // once. It also clears the download flags and progress and toasts the precision in upper case.
    send(ModelDownloadComplete{after});
    EXPECT_EQ(vm->modelsStatus(), after);
    EXPECT_EQ(engine().syncRuntimeStateCalls, 1);
    EXPECT_FALSE(vm->isDownloadingModel());
    EXPECT_EQ(vm->activeDownloadProgress(), std::nullopt);
    EXPECT_EQ(toast(), "BF16 model ready");
    // The stream ending afterwards leaves the download stopped.
    engine().downloads.resolvePending();
    settle();
    EXPECT_FALSE(vm->isDownloadingModel());
}

TEST_F(ModelActions, AnErrorEventOrAFailedStreamIsShownAndACancelIsNot) {
    vm->startModelDownload("q8");
    // An error event shows its message and ends the download at once. The stream's own failure
    // that follows is settled before the next start.
    send(ModelDownloadError{"Checkpoint server answered 503."});
    EXPECT_EQ(vm->modelDownloadError(), "Checkpoint server answered 503.");
    EXPECT_FALSE(vm->isDownloadingModel());
    engine().downloads.failPending(std::runtime_error("Checkpoint server answered 503."));
    settle();

    // A stream that fails without an error event shows the exception's message.
    vm->startModelDownload("q8");
    EXPECT_EQ(vm->modelDownloadError(), std::nullopt) << "a new start clears it";
    engine().downloads.failPending(std::runtime_error("Connection reset by peer"));
    settle();
    EXPECT_EQ(vm->modelDownloadError(), "Connection reset by peer");

    vm->startModelDownload("q8");
    send(ModelDownloadProgress{progressOf(10, 100)});
    // Cancelling clears the flag, the progress and the speed at once, and requests a stop on the
    // stream's stop token. The cancellation that then ends the stream is not reported as an error.
    vm->cancelModelDownload();
    EXPECT_FALSE(vm->isDownloadingModel());
    EXPECT_EQ(vm->activeDownloadProgress(), std::nullopt);
    EXPECT_EQ(vm->downloadSpeedBytesPerSec(), std::nullopt);
    EXPECT_TRUE(engine().downloads.pendingCall().stop.stop_requested());
    engine().downloads.failPending(OperationCancelled());
    settle();
    EXPECT_EQ(vm->modelDownloadError(), std::nullopt);
}

// The first download's late events and end, after a cancel and a new start, cleared the new
// download's flags and progress.
TEST_F(ModelActions, ACancelledDownloadsLateEventsAndEndLeaveTheNextDownloadAlone) {
    // Two downloads end up pending: index 0 cancelled and index 1 live. Everything sent to index 0
    // after the cancel (an error, a progress and its cancelled end) must leave the live download's
    // flag, its 7 bytes of progress and the empty error as they were.
    vm->startModelDownload("q8");
    vm->cancelModelDownload();
    vm->startModelDownload("q8");
    ASSERT_EQ(engine().downloads.pendingCount(), 2u);
    send(ModelDownloadProgress{progressOf(7, 100)}, 1);
    send(ModelDownloadError{"late"}, 0);
    send(ModelDownloadProgress{progressOf(99, 100)}, 0);
    engine().downloads.failPending(OperationCancelled(), 0);
    settle();
    EXPECT_TRUE(vm->isDownloadingModel());
    EXPECT_EQ(vm->activeDownloadProgress()->downloadedBytes, 7);
    EXPECT_EQ(vm->modelDownloadError(), std::nullopt);
    // A start while a download runs makes no second engine call.
    vm->startModelDownload("q8");
    EXPECT_EQ(engine().downloads.calls.size(), 2u) << "one download at a time";
}

TEST_F(ModelActions, DeletingSwitchingAndRevealingWaitForRunningWorkAndSayWhatHappened) {
    // Deleting weights is refused with a toast while a download runs, and no deletion reaches the
    // engine.
    vm->startModelDownload("q8");
    vm->deleteModelWeights("q8");
    EXPECT_EQ(toast(), "Wait for active tasks to finish before deleting model weights.");
    EXPECT_TRUE(engine().weightDeletions.calls.empty());
    vm->cancelModelDownload();

    engine().weightDeletions.queueResult(statusWith(80, 9.5));
    // A deletion installs the status it returns, so the free disk reads 80. A failed deletion
    // lands in the download error, not in the banner.
    vm->deleteModelWeights("bf16");
    EXPECT_EQ(toast(), "Deleted BF16 model weights");
    EXPECT_EQ(vm->modelsStatus()->freeDiskGb, 80);
    engine().weightDeletions.queueFailure(std::runtime_error("Permission denied"));
    vm->deleteModelWeights("q8");
    EXPECT_EQ(vm->modelDownloadError(), "Permission denied");

    // A switch toasts the new precision in upper case. A refused switch shows the engine's message
    // in the banner. While a retrace runs, the switch is refused with a toast.
    engine().precisionSwitches.queueResult(statusWith(80, 9.5));
    vm->switchModelPrecision("bf16");
    EXPECT_EQ(toast(), "Switched CPU engine to BF16");
    engine().precisionSwitches.queueFailure(std::runtime_error("Unsupported precision 'fp4'."));
    vm->switchModelPrecision("fp4");
    EXPECT_EQ(vm->errorBanner(), "Unsupported precision 'fp4'.");
    tracedSession(resultOf({candidate("greedy", 0.99)}, "greedy"));
    vm->retraceCurrentSession();
    vm->switchModelPrecision("q8");
    EXPECT_EQ(toast(), "Wait for active trace to finish before switching precision.");

    // With no models--q8 folder under the cache root, the parent folder is revealed. A BF16
    // request finds models--bf16 in lower case. A missing cache root gives a toast instead of a
    // reveal.
    engine().cacheRoot = scratch.path();
    vm->revealModelCache("q8");
    EXPECT_EQ(fakes->desktop->revealed, std::vector<fs::path>{scratch.path()}) << "the parent, the folder is not there";
    fs::create_directories(scratch / "models--bf16");
    vm->revealModelCache("BF16");
    EXPECT_EQ(fakes->desktop->revealed.back(), scratch / "models--bf16");
    engine().cacheRoot = scratch / "nowhere";
    vm->revealModelCache("q8");
    EXPECT_EQ(toast(), "Model cache directory does not exist yet.");
}

TEST_F(ModelActions, TheLoopbackIsOffUntilTheUserTurnsItOnAndItsToggleIsStoredAtOnce) {
    // The loopback starts off. When the engine reports a value in force of false, the toggle is
    // sent but the shown value and the stored setting both stay false. Once no value is reported,
    // the toggle is stored and shown as true.
    EXPECT_FALSE(vm->figmaLoopbackEnabled());
    engine().figmaLoopbackInForce = false;  // a bridge that keeps its own value
    vm->toggleFigmaLoopback(true);
    EXPECT_EQ(engine().setFigmaLoopbackCalls, std::vector<bool>{true});
    EXPECT_FALSE(vm->figmaLoopbackEnabled()) << "the value in force";
    EXPECT_FALSE(fakes->settings().value("quorvel.bridge.allowFigmaLoopback").toBool());
    engine().figmaLoopbackInForce.reset();
    vm->toggleFigmaLoopback(true);
    EXPECT_TRUE(fakes->settings().value("quorvel.bridge.allowFigmaLoopback").toBool());
    EXPECT_TRUE(vm->figmaLoopbackEnabled());
}

TEST_F(ModelActions, TheBridgeCheckNeedsAPortAndReportsWhatTheBridgeSays) {
    // Without a bridge port the check reports offline and makes no call.
    vm->testLocalBridge();
    EXPECT_EQ(toast(), "Local bridge offline \u2014 waiting for native engine");
    EXPECT_FALSE(vm->isTestingBridge());
    EXPECT_TRUE(engine().liveBridgeTests.calls.empty());

    engine().setBridge(47822, "token");
    vm->testLocalBridge();  // left pending
    EXPECT_TRUE(vm->isTestingBridge());
    // A second check while the first is unanswered is dropped, so only one call is made.
    vm->testLocalBridge();
    EXPECT_EQ(engine().liveBridgeTests.calls.size(), 1u);
    BridgeStatusDTO status;
    status.precision = "bf16";
    status.allowFigmaLoopback = true;
    // The answer's precision is shown upper-cased beside the local address and port. Its loopback
    // flag is taken up as the value shown.
    engine().liveBridgeTests.resolvePending(status);
    settle();
    EXPECT_EQ(toast(), "Local bridge online \u00b7 127.0.0.1:47822 (BF16)");
    EXPECT_TRUE(vm->figmaLoopbackEnabled());
    EXPECT_FALSE(vm->isTestingBridge());

    // A failed check is reported as a toast starting with Bridge check failed:.
    engine().liveBridgeTests.queueFailure(std::runtime_error("Local bridge returned an unexpected HTTP status."));
    vm->testLocalBridge();
    EXPECT_EQ(toast(), "Bridge check failed: Local bridge returned an unexpected HTTP status.");
}

TEST_F(ModelActions, MemoryIsCountedInWholeGigabytesWithHalvesRoundedUp) {
    // Bytes are counted in units of 2^30, with halves rounded up. 17,179,869,184 is exactly 16. 31
    // << 29 is 15.5 and rounds to 16. 29 << 29 is 14.5 and rounds to 15. 0 stays 0.
    const struct {
        std::int64_t bytes;
        std::int64_t gigabytes;
    } cases[] = {{17'179'869'184, 16}, {(std::int64_t(31) << 29), 16}, {(std::int64_t(29) << 29), 15}, {0, 0}};
    for (const auto& c : cases) {
        fakes->system->physicalMemoryBytes = c.bytes;
        EXPECT_EQ(vm->systemMemoryGB(), c.gigabytes) << c.bytes;
    }
}

TEST_F(ModelActions, TheInstallersReportWhereTheyPutThingsAndWhy) {
    // The install answer holds the link's place, its target and whether the link's folder is on
    // PATH. When it is not, the info toast adds a hint naming that folder.
    fakes->system->linkInstall = {"/home/user/.local/bin/quorvel", "/opt/quorvel/quorvel", false};
    vm->installCLIToolFromSettings();
    EXPECT_EQ(vm->installedCLIPath(), "/home/user/.local/bin/quorvel");
    EXPECT_EQ(toast(), "Installed CLI at /home/user/.local/bin/quorvel (add /home/user/.local/bin to PATH)");
    EXPECT_EQ(vm->toastNotice()->style, ToastStyle::info);
    // Once the lookup finds a link, installedCLIPath reports that link, while the toast still
    // names where this install put its own.
    fakes->system->linkInstall.inPATH = true;
    fakes->system->installedCLILink = "/usr/local/bin/quorvel";
    vm->installCLIToolFromSettings();
    EXPECT_EQ(vm->installedCLIPath(), "/usr/local/bin/quorvel") << "the link the lookup finds first";
    EXPECT_EQ(toast(), "Installed CLI at /home/user/.local/bin/quorvel");
    // A failed install toasts the failure after a CLI install failed: prefix and leaves the
    // reported path as it was.
    fakes->system->linkInstallFailure = "Failed to install symlink at /home/user/.local/bin/quorvel: Permission denied";
    vm->installCLIToolFromSettings();
    EXPECT_EQ(toast(), "CLI install failed: Failed to install symlink at /home/user/.local/bin/quorvel: Permission denied");
    EXPECT_EQ(vm->installedCLIPath(), "/usr/local/bin/quorvel");

    // Installing the file manager action reports the scripts folder it used. A failed install
    // leaves it marked not installed, toasts the reason and clears the installing flag.
    vm->installQuickActionFromSettings();
    EXPECT_TRUE(vm->quickActionInstalled());
    EXPECT_EQ(toast(), "File manager action installed in /home/user/.local/share/nautilus/scripts");
    fakes->fileManagerAction->installed = false;
    fakes->fileManagerAction->installAnswer = ActionInstallResult::failed("Read-only file system");
    vm->installQuickActionFromSettings();
    EXPECT_FALSE(vm->quickActionInstalled());
    EXPECT_EQ(toast(), "Could not install the file manager action: Read-only file system");
    EXPECT_FALSE(vm->isInstallingQuickAction());
}

}  // namespace
}  // namespace qv::app::testing
