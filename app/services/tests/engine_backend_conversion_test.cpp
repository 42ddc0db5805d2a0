// Conversions through the real pipeline in tracer mode, the job store they fill, and the edits
// and derived outputs that read it back.

#include "app/services/tests/backend_fixture.h"
#include "base/encoding/base64.h"
#include "base/imaging/image_codec.h"
#include "services/batch/loopback_http.h"

namespace qv::app::testing {
namespace {

namespace fs = std::filesystem;

// Turns a base64 PNG from a response into pixels, so its dimensions can be checked.
RGBAImage decodedPNG(const std::string& base64) {
    return ImageCodec::loadStraightRGBA(Base64::decode(base64).value(), "preview");
}

class ConversionTest : public BackendTest {
  protected:
    // Runs one facetor conversion with the trace token budget and no stop token, blocking until
    // the future settles.
    CompleteResultDTO trace(NativeStudioEngineBackend& backend, const fs::path& image,
                            NativePipelineProgressCallback onProgress = {}) {
        return resultOf(backend.convert(image, TraceMode::facetor, false, std::nullopt,
                                        StudioEngineBackend::kTraceTokenBudget, std::move(onProgress), {}));
    }
    // Initialised after the base fixture's scratch folder exists, so the logo file is there before
    // any test body runs.
    const fs::path image = writeDrawnPNG(scratch / "logo.png");
};

TEST_F(ConversionTest, ElevenConversionsKeepTheLastTenJobsAndAnEvictedJobsEditIsOnlyAPreview) {
    auto backend = makeBackend();
    std::vector<std::string> jobs;
    std::vector<std::string> svgs;
    int progressEvents = 0;
    for (int i = 0; i < 11; ++i) {
        const CompleteResultDTO result = trace(*backend, image, [&](const NativePipelineProgress&) { ++progressEvents; });
        ASSERT_EQ(result.jobId.size(), 12u);
        EXPECT_EQ(result.jobId.find_first_not_of("0123456789abcdef"), std::string::npos);
        ASSERT_FALSE(result.candidates.empty());
        EXPECT_EQ(result.origWidth, 64);
        jobs.push_back(result.jobId);
        svgs.push_back(result.candidates.front().svgText);
    }
    EXPECT_GT(progressEvents, 0);
    EXPECT_EQ(std::set<std::string>(jobs.begin(), jobs.end()).size(), 11u);

    // The first of eleven jobs has been evicted from the ten kept, so applying edits to it gives
    // only a rendered preview, with no diff and no metrics.
    const ApplyEditsResponse evicted = resultOf(backend->applyEdits(jobs.front(), svgs.front(), {}, {}));
    EXPECT_EQ(evicted.diffPngB64, std::nullopt);
    EXPECT_EQ(evicted.metrics, std::nullopt);
    const RGBAImage preview = decodedPNG(evicted.renderedPngB64);
    // A 512×512 preview is produced from the 64-pixel source.
    EXPECT_EQ(std::pair(preview.width, preview.height), (std::pair<std::int64_t, std::int64_t>(512, 512)));

    // The last job is still stored, so its edit is scored against the source and returns a diff
    // image.
    const ApplyEditsResponse stored = resultOf(backend->applyEdits(jobs.back(), svgs.back(), {}, {}));
    ASSERT_TRUE(stored.metrics.has_value());
    EXPECT_GT(stored.metrics->ssim, 0.5);
    ASSERT_TRUE(stored.diffPngB64.has_value());
    EXPECT_EQ(decodedPNG(*stored.diffPngB64).width, 512);

    // Timelapse frames live with the job, so the evicted job has none, while the kept one yields a
    // file starting with the GIF signature.
    EXPECT_EQ(failureOf(backend->buildTimelapseGIF(jobs.front(), {})), "No native timelapse frames available.");
    const std::vector<std::uint8_t> gif = resultOf(backend->buildTimelapseGIF(jobs.back(), {}));
    EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a");
}

// A failed bridge stays in error after a conversion, and a never-started backend stays stopped:
// conversion does not depend on the bridge.
TEST_F(ConversionTest, ASuccessfulConversionRefreshesAReadyStateButNeverMakesAFailedBridgeReady) {
    auto failed = makeBackend(unpublishableConfig());
    failed->startIfNeeded(std::nullopt);
    ASSERT_TRUE(processEventsUntil([&] { return failed->state().kind == EngineState::Kind::error; }));
    trace(*failed, image);
    EXPECT_EQ(failed->state().kind, EngineState::Kind::error);

    auto stopped = makeBackend();
    trace(*stopped, image);
    EXPECT_EQ(stopped->state(), EngineState::stopped());
}

// What a client of the studio's bridge sees: the studio's own jobs, and a precision switch it asks
// for shows in the engine footer.
TEST_F(ConversionTest, ABridgeClientSeesTheStudiosJobsAndItsPrecisionSwitchReachesTheFooter) {
    auto backend = makeBackend();
    startReady(*backend);
    const CompleteResultDTO result = trace(*backend, image);
    // Sends a loopback HTTP request carrying the bridge token, with a 10-second timeout and a 16
    // MiB (16 << 20) response cap.
    const auto call = [&](const std::string& method, const std::string& path, const std::string& body = {}) {
        LoopbackHTTP::Request request;
        request.method = method;
        request.url = *backend->baseURL() + path;
        request.headers = {"X-Quorvel-Token: " + backend->bridgeToken(), "Content-Type: application/json"};
        request.body = body;
        request.timeout = std::chrono::seconds(10);
        request.maxResponseBytes = 16 << 20;
        return LoopbackHTTP::send(request);
    };

    const LoopbackHTTP::Response gif = call("GET", "/jobs/" + result.jobId + "/timelapse.gif");
    EXPECT_EQ(gif.status, 200);
    EXPECT_EQ(gif.body.substr(0, 6), "GIF89a");

    // "fp32" is refused with status 400 and the engine state keeps "q8".
    const LoopbackHTTP::Response refused = call("POST", "/models/switch", R"({"precision":"fp32"})");
    EXPECT_EQ(refused.status, 400);
    EXPECT_NE(refused.body.find("Unsupported precision 'fp32'; expected 'q8' or 'bf16'."), std::string::npos)
        << refused.body;
    EXPECT_EQ(backend->state(), EngineState::ready(false, "q8", false));

    // "BF16" is accepted regardless of case. The state only shows "bf16" after events are
    // processed, so the footer update arrives through the event loop.
    const LoopbackHTTP::Response switched = call("POST", "/models/switch", R"({"precision":"BF16"})");
    EXPECT_EQ(switched.status, 200) << switched.body;
    ASSERT_TRUE(processEventsUntil([&] { return backend->state().precision == "bf16"; }));
    EXPECT_EQ(backend->state(), EngineState::ready(false, "bf16", false));
}

TEST_F(ConversionTest, InputThatIsNoImageFailsWithTheCodecsMessage) {
    auto backend = makeBackend();
    const std::string png = ScratchFolder::read(image);
    // The inputs are a text file, a PNG cut to half its bytes and a missing file. Each failure
    // message must name the file, and none of them starts the bridge.
    const std::vector<std::pair<fs::path, std::string>> inputs{
        {scratch.write("notes.png", "plain text, not a picture"), "notes.png"},
        {scratch.write("cut.png", png.substr(0, png.size() / 2)), "cut.png"},
        {scratch / "missing.png", "missing.png"},
    };
    for (const auto& [file, name] : inputs) {
        const std::string message = failureOf(backend->convert(file, TraceMode::facetor, false, std::nullopt, 100, {}, {}));
        EXPECT_FALSE(message.empty()) << name;
        EXPECT_NE(message.find(name), std::string::npos) << message;
    }
    EXPECT_EQ(backend->state(), EngineState::stopped());
}

TEST_F(ConversionTest, AStopBeforeTheWorkStartsCancelsWithoutConverting) {
    auto backend = makeBackend();
    std::stop_source stop;
    stop.request_stop();
    int progressEvents = 0;
    // The stop is already requested, yet the future is not finished on return. The result throws
    // OperationCancelled only after settling, and no progress is ever reported.
    QFuture<CompleteResultDTO> cancelled = backend->convert(
        image, TraceMode::facetor, false, std::nullopt, 100, [&](const auto&) { ++progressEvents; }, stop.get_token());
    EXPECT_FALSE(cancelled.isFinished());
    settled(cancelled);
    EXPECT_THROW(cancelled.result(), OperationCancelled);
    EXPECT_EQ(progressEvents, 0);
}

TEST_F(ConversionTest, EditsOfBadDocumentsFailWithTheToolkitsMessageAndPNGSizesAreBounded) {
    auto backend = makeBackend();
    // An unclosed "<svg" and plain text both fail with a non-empty message.
    EXPECT_FALSE(failureOf(backend->applyEdits(std::nullopt, "<svg", {}, {})).empty());
    EXPECT_FALSE(failureOf(backend->preflightSVG("not svg at all", {})).empty());

    const std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="32" height="16"><rect width="32" height="16" fill="#f00"/></svg>)";
    struct Size {
        std::int64_t width, height;
        bool refused;
    };
    // Any side above 16384 is refused, including 16384×16385. 32×16 exports at exactly the size
    // asked for.
    for (const Size size : {Size{16385, 10, true}, Size{10, 16385, true}, Size{16384, 16385, true}, Size{32, 16, false}}) {
        QFuture<std::vector<std::uint8_t>> png = backend->exportPNG(svg, size.width, size.height, {});
        if (size.refused) {
            EXPECT_NE(failureOf(png).find("too large"), std::string::npos) << size.width << " x " << size.height;
        } else {
            const RGBAImage decoded = ImageCodec::loadStraightRGBA(resultOf(png), "export");
            EXPECT_EQ(std::pair(decoded.width, decoded.height), std::pair(size.width, size.height));
        }
    }
}

TEST_F(ConversionTest, TextAndRegionOperationsNeedSourcePixelsAndRegionsTakeTheNextFreeGroup) {
    auto backend = makeBackend();
    const CompleteResultDTO result = trace(*backend, image);
    const std::string svg = result.candidates.front().svgText;

    // With neither a job nor a source file there are no source pixels. An unknown job id
    // "000000000000" fails the same way for region re-trace.
    EXPECT_EQ(failureOf(backend->runLocalRetype(std::nullopt, std::nullopt, svg, {})),
              "Original image unavailable for Local Retype OCR.");
    EXPECT_EQ(failureOf(backend->retraceRegion("000000000000", std::nullopt, svg, {0.1, 0.1, 0.5, 0.5},
                                               TraceMode::facetor, false, {})),
              "Original image unavailable for Region Re-trace.");

    const RegionRetraceOutcome first = resultOf(
        backend->retraceRegion(result.jobId, std::nullopt, svg, {0.1, 0.1, 0.5, 0.5}, TraceMode::facetor, false, {}));
    // The first re-trace takes group number 1. The second runs on the first's output, which
    // already holds that group, so it gets 2.
    EXPECT_EQ(first.result.groupID, "region-retrace-1");
    ASSERT_TRUE(first.applied.metrics.has_value());
    // Without the job, the source file serves.
    const RegionRetraceOutcome second = resultOf(backend->retraceRegion(
        std::nullopt, image, first.result.svgText, {0.4, 0.4, 0.3, 0.3}, TraceMode::facetor, false, {}));
    EXPECT_EQ(second.result.groupID, "region-retrace-2");
}

}  // namespace
}  // namespace qv::app::testing
