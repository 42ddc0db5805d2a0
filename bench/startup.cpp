// What a whole quorvel process costs, from spawn to exit. `--version` and `--help` must take a few
// milliseconds: the executable loads nothing they do not need. `facetor` on a tiny image shows the
// price of loading the command module and its libraries, which only command bodies pay; the model
// (OpenBLAS), text recognition (Tesseract) and the network client (libcurl) are opened only by
// the commands that use them, so a trace pays for none of them.
//
// The goals are ratios taken pair by pair in one run, so that a machine whose speed drifts moves
// both sides alike: facetor of an 8 x 8 image within 1.5 times `help facetor`, and within 1.2
// times the same executable with a command module that holds the facetor body alone (no model,
// text recognition or network client at all).
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/imaging/image_codec.h"

extern char** environ;

namespace {

// Holds the tiny image, its trace and the yardstick's executable; removed when the program ends.
class ScratchFolder {
  public:
    ScratchFolder()
        : path_(std::filesystem::temp_directory_path() / ("qv_startup_bench_" + std::to_string(getpid()))) {
        std::filesystem::create_directories(path_);
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

const std::filesystem::path& scratchFolder() {
    static const ScratchFolder folder;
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
    std::filesystem::copy_file(QUORVEL_EXECUTABLE, executable, std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(QV_LEAN_COMMAND_MODULE, folder / QV_COMMAND_MODULE_NAME,
                               std::filesystem::copy_options::overwrite_existing);
    return executable.string();
}

struct ProcessCost {
    double wallSeconds = 0;
    double cpuSeconds = 0;  // user and system time of the child
    bool succeeded = false;
};

// Runs one whole process with standard output thrown away.
ProcessCost runProcess(std::vector<std::string> arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (auto& word : arguments) argv.push_back(word.data());
    argv.push_back(nullptr);
    ProcessCost cost;
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        rusage usage{};
        wait4(pid, &status, 0, &usage);
        cost.wallSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cost.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                          double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
        cost.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }
    posix_spawn_file_actions_destroy(&actions);
    return cost;
}

std::vector<std::string> facetorCommand(const std::string& executable) {
    return {executable, "facetor", tinyImage(), "-o", (scratchFolder() / "tiny.svg").string()};
}

void BM_QuorvelProcess(benchmark::State& state, std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), QUORVEL_EXECUTABLE);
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

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The facetor of an 8 x 8 image against its two yardsticks, the three run in turn so that each
// ratio is taken within one round. Counters: the median ratio of wall and of CPU time against each
// yardstick, the smallest and largest wall ratio as its spread, and each goal's limit.
void BM_FacetorStartupRatios(benchmark::State& state) {
    const auto facetor = facetorCommand(QUORVEL_EXECUTABLE);
    const auto lean = facetorCommand(leanExecutable());
    const std::vector<std::string> help{QUORVEL_EXECUTABLE, "help", "facetor"};
    std::vector<double> overHelpWall, overHelpCPU, overLeanWall, overLeanCPU;
    for (auto _ : state) {
        const ProcessCost a = runProcess(facetor), h = runProcess(help), l = runProcess(lean);
        if (!a.succeeded || !h.succeeded || !l.succeeded) {
            state.SkipWithError("a quorvel process failed");
            return;
        }
        state.SetIterationTime(a.wallSeconds);
        overHelpWall.push_back(a.wallSeconds / h.wallSeconds);
        overHelpCPU.push_back(a.cpuSeconds / std::max(h.cpuSeconds, 1e-4));
        overLeanWall.push_back(a.wallSeconds / l.wallSeconds);
        overLeanCPU.push_back(a.cpuSeconds / std::max(l.cpuSeconds, 1e-4));
    }
    const auto [helpLow, helpHigh] = std::minmax_element(overHelpWall.begin(), overHelpWall.end());
    const auto [leanLow, leanHigh] = std::minmax_element(overLeanWall.begin(), overLeanWall.end());
    state.counters["over_help_wall"] = median(overHelpWall);
    state.counters["over_help_wall_min"] = *helpLow;
    state.counters["over_help_wall_max"] = *helpHigh;
    state.counters["over_help_cpu"] = median(overHelpCPU);
    state.counters["over_help_limit"] = 1.5;
    state.counters["over_lean_wall"] = median(overLeanWall);
    state.counters["over_lean_wall_min"] = *leanLow;
    state.counters["over_lean_wall_max"] = *leanHigh;
    state.counters["over_lean_cpu"] = median(overLeanCPU);
    state.counters["over_lean_limit"] = 1.2;
}
BENCHMARK(BM_FacetorStartupRatios)->Iterations(41)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace
