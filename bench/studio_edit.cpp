// The studio's answer to one edit (the edits applied, the document inspected, rendered, scored
// against the job's source, the heat map made and both previews encoded, on the edit worker and
// back), on documents traced from pictures of three sizes. Its peer, in the same run, is scoring
// the same document alone at the evaluation size of 512: the goal is an answer within 1.5 times
// that.

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>

#include <QCoreApplication>

#include "app/services/native_studio_engine_backend.h"
#include "base/imaging/image_codec.h"
#include "bench/traced_documents.h"
#include "engine/pipeline/scoring.h"

namespace {

namespace fs = std::filesystem;

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "bench_studio_edit";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

template <class T>
T await(QFuture<T> future) {
    while (!future.isFinished()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    return future.result();
}

// One traced job per size, kept by the backend as the studio keeps its jobs.
struct TracedJob {
    qv::RGBAImage source;
    std::string jobID;
    std::string svg;
    qv::SVGEdit::SVGEdits edits;
};

qv::app::NativeStudioEngineBackend& backend() {
    application();
    static qv::app::NativeStudioEngineBackend instance([] {
        qv::app::NativeStudioEngineBackendConfig config;
        config.preferredBridgePort = 0;
        config.bridgeFileURL = fs::temp_directory_path() / "bench_studio_edit_bridge.json";
        config.checkoutHints = qv::app::CheckoutFolders::Hints{};
        return config;
    }());
    return instance;
}

const TracedJob& tracedJob(int size) {
    static std::map<int, TracedJob> jobs;
    if (const auto found = jobs.find(size); found != jobs.end())
        return found->second;
    const std::vector<std::uint8_t> rgba = qv::bench::drawnPicture(size, std::max(8, size / 24));
    qv::RGBAImage source{rgba, size, size};
    const fs::path file = fs::temp_directory_path() / ("bench_studio_edit_" + std::to_string(size) + ".png");
    const std::vector<std::uint8_t> png = qv::ImageCodec::encodePNG(source);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    const qv::app::CompleteResultDTO result = await(
        backend().convert(file, qv::app::TraceMode::facetor, false, std::nullopt, 100, {}, {}));
    fs::remove(file);
    const qv::app::CandidateDTO& winner = result.candidates.front();
    qv::SVGEdit::SVGEdits edits;
    if (!winner.inspection.colors.empty())
        edits.colorOverrides[winner.inspection.colors.front().hex] = "#123456";
    return jobs.emplace(size, TracedJob{std::move(source), result.jobId, winner.svgText, std::move(edits)}).first->second;
}

void BM_EditResponse(benchmark::State& state) {
    const TracedJob& job = tracedJob(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(await(backend().applyEdits(job.jobID, job.svg, job.edits, {})));
    state.counters["svg_kB"] = double(job.svg.size()) / 1000.0;
}
BENCHMARK(BM_EditResponse)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ScoreSVGPeer(benchmark::State& state) {
    const TracedJob& job = tracedJob(int(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(qv::Scoring::scoreSVG(job.svg, job.source, qv::Scoring::kEvalSize,
                                                       qv::Scoring::kAlphaWeight));
    state.counters["svg_kB"] = double(job.svg.size()) / 1000.0;
}
BENCHMARK(BM_ScoreSVGPeer)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
