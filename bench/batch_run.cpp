// Batch runs of facetor jobs over drawn pictures, timed by the wall clock because the point is
// how many cores the run keeps busy.
//
// Goals, each a ratio measured in the same run:
// - BM_BatchThroughput: images per second of a 64-image job converted on every core against the
//   same job one file at a time; "speedup" at least 0.7 × "cores".
// - BM_TenFormatJob: seconds per image of a one-image job asking for all ten formats against the
//   conversion plus the slowest single format, measured as the slowest of the ten one-format jobs
//   of the same image ("x_slowest_one_format_job" at most 1.25; "x_conversion_plus_slowest"
//   compares with the conversion and the slowest format rendered in memory, without writes): the
//   formats are rendered side by side once the base is known, each written while the others still
//   render.

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include <unistd.h>

#include "bench/traced_documents.h"
#include "engine/export/batch_artifact_renderer.h"
#include "services/batch/batch_runner.h"
#include "base/imaging/image_codec.h"
#include "engine/pipeline/native_pipeline_orchestrator.h"

namespace {

namespace fs = std::filesystem;
using qv::BatchOutputFormat;

constexpr int kThroughputImages = 64;
constexpr int kPictureSide = 160;

double wallSeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

class ScratchTree {
  public:
    ScratchTree() : root_(fs::temp_directory_path() / ("qv_bench_batch_" + std::to_string(::getpid()))) {
        fs::create_directories(root_ / "in");
    }
    ~ScratchTree() {
        std::error_code ignored;
        fs::remove_all(root_, ignored);
    }
    const fs::path& root() const { return root_; }

  private:
    fs::path root_;
};

void writePicture(const fs::path& file, int side, int cell) {
    const qv::RGBAImage image{qv::bench::drawnPicture(side, cell), side, side};
    const auto bytes = qv::ImageCodec::encodePNG(image);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

qv::BatchRunner::EngineFactory tracer() {
    return [] { return std::make_shared<qv::NativePipelineOrchestrator>(nullptr, "q8"); };
}

double runSeconds(const fs::path& in, const fs::path& out, const std::vector<BatchOutputFormat>& formats,
                  std::size_t concurrentFiles) {
    std::error_code ignored;
    fs::remove_all(out, ignored);
    qv::BatchJobOptions options;
    options.inputs = {in};
    options.outputDir = out;
    options.conversion.mode = qv::NativeTraceMode::facetor;
    options.conversion.formats = formats;
    options.concurrentFiles = concurrentFiles;
    const double start = wallSeconds();
    benchmark::DoNotOptimize(qv::BatchRunner::run(options, tracer()));
    return wallSeconds() - start;
}

void BM_BatchThroughput(benchmark::State& state) {
    ScratchTree tree;
    for (int i = 0; i < kThroughputImages; ++i)
        writePicture(tree.root() / "in" / ("p" + std::to_string(i) + ".png"), kPictureSide, 12 + i % 9);
    const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
    // Untimed first pass: the first conversions of a process pay for loading and caching once.
    runSeconds(tree.root() / "in", tree.root() / "out", {BatchOutputFormat::svg}, cores);
    double allCores = 0;
    double oneCore = 0;
    for (auto _ : state) {
        const double spent = runSeconds(tree.root() / "in", tree.root() / "out", {BatchOutputFormat::svg}, cores);
        state.SetIterationTime(spent);
        allCores += spent;
        state.PauseTiming();
        oneCore += runSeconds(tree.root() / "in", tree.root() / "out", {BatchOutputFormat::svg}, 1);
        state.ResumeTiming();
    }
    const double iterations = double(state.iterations());
    state.counters["images_per_s_all_cores"] = kThroughputImages * iterations / allCores;
    state.counters["images_per_s_one_core"] = kThroughputImages * iterations / oneCore;
    state.counters["speedup"] = oneCore / allCores;
    state.counters["cores"] = double(cores);
}
BENCHMARK(BM_BatchThroughput)->UseManualTime()->Iterations(2)->Unit(benchmark::kMillisecond);

void BM_TenFormatJob(benchmark::State& state) {
    ScratchTree tree;
    const int side = int(state.range(0));
    writePicture(tree.root() / "in/p.png", side, std::max(8, side / 24));
    const fs::path in = tree.root() / "in";
    const fs::path out = tree.root() / "out";
    const std::vector<BatchOutputFormat> all(qv::kAllBatchOutputFormats.begin(), qv::kAllBatchOutputFormats.end());
    runSeconds(in, out, all, 1);  // untimed, as above
    double job = 0;
    double peer = 0;
    double conversions = 0;
    double slowestFormats = 0;
    for (auto _ : state) {
        const double spent = runSeconds(in, out, all, 1);
        state.SetIterationTime(spent);
        job += spent;
        state.PauseTiming();
        // The peer: the slowest of the one-format jobs, each the conversion and that one format
        // with the same bookkeeping and writes.
        double slowestJob = 0;
        for (const BatchOutputFormat format : all)
            slowestJob = std::max(slowestJob, runSeconds(in, out, {format}, 1));
        peer += slowestJob;
        // The same goal read literally: the conversion alone, and the slowest format rendered
        // alone from it in memory, with no bookkeeping or writes.
        qv::NativePipelineOrchestrator engine(nullptr, "q8");
        const double start = wallSeconds();
        const qv::NativeTraceResult converted = engine.trace(
            qv::NativeTraceRequest(in / "p.png", qv::NativeTraceMode::facetor, true, std::nullopt, 12000), {});
        conversions += wallSeconds() - start;
        double slowest = 0;
        for (const BatchOutputFormat format : all) {
            const double formatStart = wallSeconds();
            benchmark::DoNotOptimize(qv::BatchArtifactRenderer::renderArtifacts(
                converted.svgText, "p", side, side, {format}, false, {}, {}, {}, true));
            slowest = std::max(slowest, wallSeconds() - formatStart);
        }
        slowestFormats += slowest;
        state.ResumeTiming();
    }
    const double iterations = double(state.iterations());
    state.counters["x_slowest_one_format_job"] = job / peer;
    state.counters["x_conversion_plus_slowest"] = job / (conversions + slowestFormats);
    state.counters["slowest_one_format_job_ms"] = 1000 * peer / iterations;
    state.counters["conversion_ms"] = 1000 * conversions / iterations;
    state.counters["slowest_format_ms"] = 1000 * slowestFormats / iterations;
}
BENCHMARK(BM_TenFormatJob)->Arg(256)->Arg(512)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
