// quorvel facetor against a colour tracer people use (an npm package, run by node), both as whole
// processes the way users run them, on two buckets of the benchmark corpus: its flat logos and its
// noisy shop JPEGs. Each image is traced by the two in turn; a repetition sums every image's
// time, so each ratio is taken within one repetition, and the counters give the median over the
// repetitions with its spread. Goal: the peer takes at least 10 times as long in total, with the
// tracer's median SSIM and median bytes no worse than before (its output is pinned byte for byte).
// Both outputs are scored alike, by the pipeline's own score against the source.
//
// Another build is held against this one by naming its executable in QV_BENCH_QUORVEL. The
// first run installs the peer with npm from bench/imagetracer/package-lock.json.
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/imaging/image_codec.h"
#include "bench/process_cost.h"
#include "bench/scratch_folder.h"
#include "bench/spread.h"
#include "engine/pipeline/scoring.h"

namespace {

namespace fs = std::filesystem;
using qv::bench::median;
using qv::bench::ProcessCost;
using qv::bench::reportSpread;
using qv::bench::runProcess;

constexpr double kGoal = 10;

std::string quorvel() { return qv::bench::quorvelUnderTest(QUORVEL_EXECUTABLE); }

// Holds the corpus and the traces; removed when the program ends.
const fs::path& scratch() {
    static const qv::bench::ScratchFolder folder("qv_tracer_peer_bench");
    return folder.path();
}

// The corpus as `benchmark build-corpus` writes it, made once by the executable under test.
const fs::path& corpus() {
    static const fs::path folder = [] {
        const fs::path dir = scratch() / "corpus";
        if (!runProcess({quorvel(), "benchmark", "build-corpus", "--corpus-dir", dir.string(), "--manifest",
                         (dir / "corpus_manifest.json").string()})
                 .succeeded)
            throw std::runtime_error("quorvel benchmark build-corpus failed");
        return dir;
    }();
    return folder;
}

// The peer's packages, installed into the build tree by npm ci the first time.
bool peerInstalled() {
    static const bool installed = runProcess({QV_CMAKE, "-DNPM=" QV_NPM, "-DNPM_DIR=" QV_TRACER_PEER_DIR, "-P",
                                              QV_SOURCE_DIR "/cmake/npm_ci.cmake"})
                                      .succeeded;
    return installed;
}

std::vector<fs::path> bucketImages(const std::string& bucket) {
    std::vector<fs::path> images;
    for (const auto& entry : fs::directory_iterator(corpus() / bucket)) {
        const std::string extension = entry.path().extension().string();
        if (extension == ".png" || extension == ".jpg")
            images.push_back(entry.path());
    }
    std::sort(images.begin(), images.end());
    return images;
}

struct Scored {
    std::vector<double> ssim;
    std::vector<double> bytes;
};

void score(Scored& into, const fs::path& image, const fs::path& svgFile) {
    std::ifstream in(svgFile, std::ios::binary);
    const std::string svg{std::istreambuf_iterator<char>(in), {}};
    into.bytes.push_back(double(svg.size()));
    into.ssim.push_back(qv::Scoring::scoreSVG(svg, qv::ImageCodec::loadStraightRGBA(image)).metrics.ssim);
}

void BM_FacetorAgainstPeer(benchmark::State& state, std::string bucket) {
    if (!peerInstalled()) {
        state.SkipWithError("npm could not install the peer tracer");
        return;
    }
    const std::vector<fs::path> images = bucketImages(bucket);
    const fs::path out = scratch() / bucket;
    fs::create_directories(out);
    std::vector<double> wallRatio, cpuRatio, oursPerImage, peerPerImage;
    for (auto _ : state) {
        ProcessCost ours, peer;
        for (std::size_t i = 0; i < images.size(); ++i) {
            const std::string index = std::to_string(i);
            const ProcessCost a = runProcess(
                {quorvel(), "facetor", images[i].string(), "-o", (out / ("ours_" + index + ".svg")).string()});
            const ProcessCost b = runProcess({QV_NODE, QV_TRACER_PEER_DIR "/trace.js", images[i].string(),
                                              (out / ("peer_" + index + ".svg")).string()});
            if (!a.succeeded || !b.succeeded) {
                state.SkipWithError(a.succeeded ? "the peer tracer failed" : "quorvel facetor failed");
                return;
            }
            ours.wallSeconds += a.wallSeconds;
            ours.cpuSeconds += a.cpuSeconds;
            peer.wallSeconds += b.wallSeconds;
            peer.cpuSeconds += b.cpuSeconds;
        }
        state.SetIterationTime(ours.wallSeconds);
        wallRatio.push_back(peer.wallSeconds / ours.wallSeconds);
        cpuRatio.push_back(peer.cpuSeconds / ours.cpuSeconds);
        oursPerImage.push_back(ours.wallSeconds / double(images.size()) * 1e3);
        peerPerImage.push_back(peer.wallSeconds / double(images.size()) * 1e3);
    }
    Scored ours, peer;
    for (std::size_t i = 0; i < images.size(); ++i) {
        score(ours, images[i], out / ("ours_" + std::to_string(i) + ".svg"));
        score(peer, images[i], out / ("peer_" + std::to_string(i) + ".svg"));
    }
    reportSpread(state, "peer_over_ours_wall", wallRatio);
    reportSpread(state, "peer_over_ours_cpu", cpuRatio);
    state.counters["goal"] = kGoal;
    reportSpread(state, "ours_ms_per_image", oursPerImage);
    reportSpread(state, "peer_ms_per_image", peerPerImage);
    state.counters["ours_ssim_median"] = median(ours.ssim);
    state.counters["peer_ssim_median"] = median(peer.ssim);
    state.counters["ours_bytes_median"] = median(ours.bytes);
    state.counters["peer_bytes_median"] = median(peer.bytes);
    state.counters["images"] = double(images.size());
}
BENCHMARK_CAPTURE(BM_FacetorAgainstPeer, flatLogos, std::string("01_clean_logos"))
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FacetorAgainstPeer, noisyShopJpegs, std::string("02_noisy_shop_jpegs"))
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
