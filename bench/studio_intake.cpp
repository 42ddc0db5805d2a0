// A dropped folder of images becoming sessions: the folder is looked through off the GUI thread
// and the sessions are made in one step on it. The goal: no step of the GUI thread takes more
// than 100 ms, for folders of 1,000 and 10,000 images; the counter `longest_step_ms` is the
// longest event-loop turn of the whole enqueue (the call itself included), `share_of_limit` its
// ratio to 100 ms. Its peer in the same run is the looking-through alone, which runs on the
// intake worker.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <thread>

#include <QCoreApplication>

#include "app/viewmodels/image_file_collection.h"
#include "app/viewmodels/studio_view_model.h"
#include "app/viewmodels/testing/fake_studio_services.h"
#include "base/imaging/image_codec.h"
#include "bench/scratch_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr double kStepLimitMs = 100;

QCoreApplication& application() {
    static int argc = 1;
    static char name[] = "bench_studio_intake";
    static char* argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
    return app;
}

// A folder of `count` small PNGs in ten subfolders, written once per count.
const fs::path& folderOf(int count) {
    static qv::bench::ScratchFolder scratch("bench_studio_intake");
    static std::map<int, fs::path> folders;
    if (const auto found = folders.find(count); found != folders.end())
        return found->second;
    qv::RGBAImage picture;
    picture.width = 8;
    picture.height = 8;
    picture.pixels.assign(8 * 8 * 4, 180);
    const std::vector<std::uint8_t> png = qv::ImageCodec::encodePNG(picture);
    const fs::path folder = scratch.path() / std::to_string(count);
    for (int i = 0; i < count; ++i) {
        const fs::path file =
            folder / ("part" + std::to_string(i % 10)) / ("img" + std::to_string(i) + ".png");
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    }
    return folders.emplace(count, folder).first->second;
}

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_EnqueueFolder(benchmark::State& state) {
    application();
    const int count = int(state.range(0));
    const fs::path& folder = folderOf(count);
    double longest = 0;
    for (auto _ : state) {
        state.PauseTiming();
        qv::app::testing::FakeStudioServices fakes;
        qv::app::StudioViewModel vm(fakes.take());
        state.ResumeTiming();
        const auto call = Clock::now();
        vm.enqueueFiles({folder});
        longest = std::max(longest, millisecondsSince(call));
        while (vm.sessions().size() < std::size_t(count)) {
            const auto turn = Clock::now();
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            longest = std::max(longest, millisecondsSince(turn));
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    state.counters["longest_step_ms"] = longest;
    state.counters["share_of_limit"] = longest / kStepLimitMs;
}
BENCHMARK(BM_EnqueueFolder)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_LookThroughFolderPeer(benchmark::State& state) {
    const fs::path& folder = folderOf(int(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(qv::app::ImageFileCollection::collectImageFiles({folder}));
}
BENCHMARK(BM_LookThroughFolderPeer)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

}  // namespace
