// What a whole quorvel process costs, from spawn to exit. `--version` and `--help` must take a few
// milliseconds: the executable loads nothing they do not need. `facetor` on a tiny image shows the
// price of loading the command module and its libraries, which only command bodies pay.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "base/imaging/image_codec.h"

extern char** environ;

namespace {

// Holds the tiny image and its trace; removed when the benchmark program ends.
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

void BM_QuorvelProcess(benchmark::State& state, std::vector<std::string> arguments) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    arguments.insert(arguments.begin(), QUORVEL_EXECUTABLE);
    std::vector<char*> argv;
    for (auto& word : arguments) argv.push_back(word.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("could not start quorvel");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("quorvel failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}

BENCHMARK_CAPTURE(BM_QuorvelProcess, version, {"--version"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QuorvelProcess, help, {"--help"})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(BM_QuorvelProcess, facetorTinyImage,
                  {"facetor", tinyImage(), "-o", (scratchFolder() / "tiny.svg").string()})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
