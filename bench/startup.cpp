// What a whole quorvel process costs, from spawn to exit. `--version` and `--help` must take a few
// milliseconds: the executable loads nothing they do not need. `facetor` on a tiny image shows
// what a trace adds to that: the executable carries its body, so it opens no module, only libpng
// for the image; the model (OpenBLAS), text recognition (Tesseract) and the network client
// (libcurl) are opened only by the commands that use them, so a trace pays for none of them.
//
// The goals are ratios taken pair by pair in one run, so that a machine whose speed drifts moves
// both sides alike: facetor of an 8 x 8 image within 1.5 times `help facetor`, and within 1.2
// times the same executable with a command module that holds the facetor body alone (no model,
// text recognition or network client at all).
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/imaging/image_codec.h"
#include "bench/process_cost.h"
#include "bench/scratch_folder.h"
#include "bench/spread.h"

namespace {

using qv::bench::ProcessCost;
using qv::bench::quorvelUnderTest;
using qv::bench::reportSpread;
using qv::bench::runProcess;

std::string quorvel() { return quorvelUnderTest(QUORVEL_EXECUTABLE); }

// Holds the tiny image, its trace and the yardstick's executable; removed when the program ends.
const std::filesystem::path& scratchFolder() {
    static const qv::bench::ScratchFolder folder("qv_startup_bench");
    return folder.path();
}

// An 8 by 8 two-colour image, so the trace itself costs next to nothing.
std::string tinyImage() {
    const auto path = scratchFolder() / "tiny.png";
    qv::RGBAImage image{std::vector<uint8_t>(8 * 8 * 4, 255), 8, 8};
    for (size_t i = 0; i < image.pixels.size() / 2; i += 4) image.pixels[i] = 0;
    const auto png = qv::ImageCodec::encodePNG(image);
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()),
                                                static_cast<std::streamsize>(png.size()));
    return path.string();
}

// A copy of the executable beside the facetor-only module under the real module's name: the
// same program, built without the model, text recognition or network client.
std::string leanExecutable() {
    const auto folder = scratchFolder() / "lean";
    std::filesystem::create_directories(folder);
    const auto executable = folder / "quorvel";
    std::filesystem::copy_file(quorvel(), executable, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(QV_LEAN_COMMAND_MODULE, folder / QV_COMMAND_MODULE_NAME,
                               std::filesystem::copy_options::overwrite_existing);
    return executable.string();
}

std::vector<std::string> facetorCommand(const std::string& executable) {
    return {executable, "facetor", tinyImage(), "-o", (scratchFolder() / "tiny.svg").string()};
}

void BM_QuorvelProcess(benchmark::State& state, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), quorvel());
    for (auto _ : state) {
        const ProcessCost cost = runProcess(arguments);
        if (!cost.succeeded) {
            state.SkipWithError("quorvel failed");
            break;
        }
        state.SetIterationTime(cost.wallSeconds);
    }
}

BENCHMARK_CAPTURE(BM_QuorvelProcess, version, {"--version"})->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_QuorvelProcess, help, {"--help"})->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_QuorvelProcess, helpFacetor, {"help", "facetor"})->Unit(benchmark::kMillisecond)->UseManualTime();
BENCHMARK_CAPTURE(BM_QuorvelProcess, facetorTinyImage,
                  {"facetor", tinyImage(), "-o", (scratchFolder() / "tiny.svg").string()})
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

// The cost of the facetor of an 8 x 8 image over one yardstick's, taken pair by pair. The order
// within a pair alternates, so each process follows the other as often as it follows itself: a
// process right after a heavier one starts slower (its caches cold, the kernel still freeing the
// other's memory), and a fixed order would charge that to one side only. Counters: the median
// ratio of wall and of CPU time with its spread, and the goal's limit.
void reportFacetorOver(benchmark::State& state, const std::vector<std::string>& yardstick, const std::string& name,
                       double limit) {
    const auto facetor = facetorCommand(quorvel());
    std::vector<double> overWall, overCPU;
    for (auto _ : state) {
        const bool facetorFirst = overWall.size() % 2 == 0;
        const ProcessCost first = runProcess(facetorFirst ? facetor : yardstick);
        const ProcessCost second = runProcess(facetorFirst ? yardstick : facetor);
        if (!first.succeeded || !second.succeeded) {
            state.SkipWithError("a quorvel process failed");
            return;
        }
        const ProcessCost& a = facetorFirst ? first : second;
        const ProcessCost& b = facetorFirst ? second : first;
        state.SetIterationTime(a.wallSeconds);
        overWall.push_back(a.wallSeconds / b.wallSeconds);
        overCPU.push_back(a.cpuSeconds / std::max(b.cpuSeconds, 1e-4));
    }
    reportSpread(state, name + "_wall", overWall);
    reportSpread(state, name + "_cpu", overCPU);
    state.counters[name + "_limit"] = limit;
}

void BM_FacetorOverHelp(benchmark::State& state) {
    reportFacetorOver(state, {quorvel(), "help", "facetor"}, "over_help", 1.5);
}
BENCHMARK(BM_FacetorOverHelp)->Iterations(60)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_FacetorOverLean(benchmark::State& state) {
    reportFacetorOver(state, facetorCommand(leanExecutable()), "over_lean", 1.2);
}
BENCHMARK(BM_FacetorOverLean)->Iterations(40)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
