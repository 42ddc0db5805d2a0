// Model management against a model hub on 127.0.0.1: the streamed download in order, its
// cancellation and its refusal before any request, and the precision words of the status, switch
// and deletion operations.

#include <nlohmann/json.hpp>

#include "app/services/tests/backend_fixture.h"
#include "base/encoding/sha256.h"
#include "base/files/text_file.h"
#include "model/checkpoint/hub_checkpoint_cache.h"
#include "model/checkpoint/precision_catalogue.h"
#include "model/tests/loopback_hub.h"
#include "model/weights/tiny_checkpoint.h"

namespace qv::app::testing {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using Route = model::testing::LoopbackHub::Route;
// Every hub target below is built from this precision's repository and pinned revision, and the
// served checkpoint holds only this precision.
constexpr model::MLXModelPrecision kQ8 = model::MLXModelPrecision::q8;

class ModelManagementTest : public BackendTest {
  protected:
    // Copies the fixture's base settings and points the hub session at the loopback hub, so every
    // hub request the backend makes reaches `hub`.
    NativeStudioEngineBackendConfig hubConfig() const {
        NativeStudioEngineBackendConfig settings = config();
        settings.hubSession.baseURL = hub.baseURL();
        return settings;
    }
    // The folder listing a download asks for first, for example
    // "/api/models/<repo>/tree/<revision>?recursive=false"; the refusal test counts requests here
    // to prove none was sent.
    std::string listingTarget() const {
        return "/api/models/" + model::huggingFaceRepoID(kQ8) + "/tree/" + model::pinnedRevision(kQ8) +
               "?recursive=false";
    }
    // The address of one file of the pinned revision, as the hub serves it for download.
    std::string fileTarget(const std::string& path) const {
        return "/" + model::huggingFaceRepoID(kQ8) + "/resolve/" + model::pinnedRevision(kQ8) + "/" + path;
    }
    // The tiny q8 checkpoint on the hub; `hangAfter` cuts its weights short.
    void serveTinyCheckpoint(std::size_t hangAfter = std::string::npos) {
        // The checkpoint is written to disk first so that each listed size is exactly the length
        // of the body served for that file.
        const fs::path source = scratch / "tiny";
        model::writeTinyCheckpoint(source, {kQ8});
        json rows = json::array();
        for (const std::string name : {"config.json", "tokenizer.json", "model.safetensors"}) {
            const std::string body = Files::readTextFile(source / name);
            rows.push_back({{"type", "file"}, {"path", name}, {"size", body.size()}});
            // Only the weights route gets `hangAfter`; the other two files are always served
            // whole.
            hub.route(fileTarget(name), Route{200, body, {}, name == "model.safetensors" ? hangAfter : std::string::npos});
        }
        // The listing is routed after the loop because its rows are collected while the files are
        // routed.
        hub.route(listingTarget(), Route{200, rows.dump()});
    }

    // The events of a download, by kind: "stage", "progress" or "complete".
    static std::string kindOf(const ModelDownloadStreamEvent& event) {
        // Chooses the word by the decayed type of the variant's active alternative; any
        // alternative other than the three named ones reads as "error".
        return std::visit(
            [](const auto& e) -> std::string {
                using E = std::decay_t<decltype(e)>;
                if constexpr (std::is_same_v<E, ModelDownloadStage>)
                    return "stage";
                else if constexpr (std::is_same_v<E, ModelDownloadProgress>)
                    return "progress";
                else if constexpr (std::is_same_v<E, ModelDownloadComplete>)
                    return "complete";
                else
                    return "error";
            },
            event);
    }

    model::testing::LoopbackHub hub;
};

TEST_F(ModelManagementTest, ADownloadSendsOneStageItsProgressThenOneCompleteWithTheCheckpointDownloaded) {
    serveTinyCheckpoint();
    auto backend = makeBackend(hubConfig());
    std::vector<ModelDownloadStreamEvent> events;
    // Accepts "Q8" in upper case; settled turns the event loop until the future finishes, and
    // waitForFinished then rethrows any failure.
    settled(backend->downloadModelStream("Q8", [&](const auto& event) { events.push_back(event); }, {})).waitForFinished();

    ASSERT_GE(events.size(), 3u);
    EXPECT_EQ(std::get<ModelDownloadStage>(events.front()).message, "Starting Q8 checkpoint download...");
    // Checks every event strictly between the first and the last: with five events, indices 1, 2
    // and 3.
    for (std::size_t i = 1; i + 1 < events.size(); ++i) EXPECT_EQ(kindOf(events[i]), "progress") << i;
    const ModelsStatusDTO status = std::get<ModelDownloadComplete>(events.back()).status;
    ASSERT_FALSE(status.models.empty());
    EXPECT_EQ(status.models[0].precision, "q8");
    EXPECT_TRUE(status.models[0].downloaded);
    EXPECT_TRUE(backend->isQ8CachedSync());
    // The event just before the completion is the last progress report and must reach exactly 100
    // percent.
    EXPECT_EQ(std::get<ModelDownloadProgress>(events[events.size() - 2]).progress.percent, 100.0);
}

TEST_F(ModelManagementTest, ACancelledDownloadEndsWithACancellationAndNeverCompletes) {
    // The weights body stops after 16 bytes, so the download cannot finish by itself and only the
    // stop can end it.
    serveTinyCheckpoint(/*hangAfter=*/16);
    auto backend = makeBackend(hubConfig());
    std::vector<std::string> kinds;
    std::stop_source stop;
    QFuture<void> download =
        backend->downloadModelStream("q8", [&](const auto& event) { kinds.push_back(kindOf(event)); }, stop.get_token());
    // Waits until the weights file has been requested, so the stop lands in the middle of the
    // transfer rather than before it begins.
    ASSERT_TRUE(processEventsUntil([&] { return hub.requests(fileTarget("model.safetensors")) > 0; }));
    stop.request_stop();
    settled(download);

    // The cancellation reaches the caller as an OperationCancelled exception from the future.
    EXPECT_THROW(download.waitForFinished(), OperationCancelled);
    EXPECT_EQ(std::count(kinds.begin(), kinds.end(), "complete"), 0);
    EXPECT_EQ(kinds.front(), "stage");
    EXPECT_FALSE(backend->isQ8CachedSync());
}

TEST_F(ModelManagementTest, RefusalsComeBeforeAnyEventOrRequest) {
    serveTinyCheckpoint();
    NativeStudioEngineBackendConfig tight = hubConfig();
    // Reports 0.5 GB free, which the test expects to be less than a q8 download needs.
    tight.freeDiskSpaceGB = [] { return 0.5; };
    auto backend = makeBackend(tight);
    int events = 0;
    const auto count = [&](const ModelDownloadStreamEvent&) { ++events; };

    const std::string space = failureOf(backend->downloadModelStream("q8", count, {}));
    // rfind at position 0 is a prefix test; the needed size after "~" is left unchecked.
    EXPECT_EQ(space.rfind("Not enough free disk space (0.5 GB available; Q8 needs ~", 0), 0u) << space;
    // "q4" is refused as unsupported even with too little space, and neither refusal sends an
    // event or a request.
    EXPECT_EQ(failureOf(backend->downloadModelStream("q4", count, {})), "Unsupported precision 'q4'.");
    EXPECT_EQ(events, 0);
    EXPECT_EQ(hub.requests(listingTarget()), 0);
    // The status reports free space from the same configured callback that refused the download.
    EXPECT_EQ(resultOf(backend->modelsStatus()).freeDiskGb, 0.5) << "the status shows the space refused on";
}

TEST_F(ModelManagementTest, PrecisionWordsOfTheSwitchTheDeletionAndTheCacheFolder) {
    auto backend = makeBackend();
    // The refusal message repeats the precision word exactly as the caller wrote it, case
    // included.
    EXPECT_EQ(failureOf(backend->switchModelPrecision("fp32")), "Unsupported precision 'fp32'.");
    EXPECT_EQ(failureOf(backend->deleteModelWeights("Q4")), "Unsupported precision 'Q4'.");
    EXPECT_EQ(backend->cacheDirectoryURL("BF16"),
              model::HubCheckpointManager::cacheDirectoryURL(model::MLXModelPrecision::bf16));
    // A word that names no precision falls back to the q8 cache folder instead of failing.
    EXPECT_EQ(backend->cacheDirectoryURL("anything"), model::HubCheckpointManager::cacheDirectoryURL(kQ8));

    // The backend must be running before a precision switch, which moves the engine state and the
    // bridge status to bf16.
    startReady(*backend);
    const ModelsStatusDTO switched = resultOf(backend->switchModelPrecision("BF16"));
    EXPECT_EQ(switched.activePrecision, "bf16");
    EXPECT_EQ(backend->state(), EngineState::ready(false, "bf16", false));
    EXPECT_EQ(backend->bridgeStatus().precision, "bf16");

    // Places a q8 checkpoint under the scratch "hf" folder so that the status reports it
    // downloaded before the deletion removes it.
    model::writeTinyHubCheckpoint(scratch / "hf", {kQ8});
    EXPECT_TRUE(resultOf(backend->modelsStatus()).models[0].downloaded);
    const ModelsStatusDTO deleted = resultOf(backend->deleteModelWeights("Q8"));
    EXPECT_FALSE(deleted.models[0].downloaded);
    EXPECT_FALSE(fs::exists(model::HubCheckpointManager::cacheDirectoryURL(kQ8)));
}

}  // namespace
}  // namespace qv::app::testing
