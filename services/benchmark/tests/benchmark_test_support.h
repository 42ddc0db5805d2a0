#pragma once
// Small generated images, file helpers and a stand-in conversion engine; scratch folders are the
// command line tests' own.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "base/imaging/image_codec.h"
#include "engine/pipeline/run_results.h"
#include "tests/support/scratch_folder.h"

namespace qv::benchmark_test {

using ::ScratchFolder;

inline std::string readFile(const std::filesystem::path& file) {
    return ScratchFolder::read(file);
}

inline void writeFile(const std::filesystem::path& file, const std::string& content) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
}

// A two-colour image: a dark square on a light ground.
inline RGBAImage squareImage(int64_t side) {
    RGBAImage image{std::vector<uint8_t>(static_cast<std::size_t>(side * side * 4)), side, side};
    for (int64_t y = 0; y < side; ++y) {
        for (int64_t x = 0; x < side; ++x) {
            const bool inside = x >= side / 4 && x < 3 * side / 4 && y >= side / 4 && y < 3 * side / 4;
            uint8_t* p = &image.pixels[static_cast<std::size_t>((y * side + x) * 4)];
            p[0] = inside ? 20 : 240;
            p[1] = inside ? 40 : 230;
            p[2] = inside ? 160 : 220;
            p[3] = 255;
        }
    }
    return image;
}

inline void writePNG(const std::filesystem::path& file, int64_t side) {
    const auto png = ImageCodec::encodePNG(squareImage(side));
    writeFile(file, std::string(png.begin(), png.end()));
}

inline const std::string kSquareSVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="64" height="64" viewBox="0 0 64 64">)"
    R"(<rect width="64" height="64" fill="#F0E6DC"/><rect x="16" y="16" width="32" height="32" fill="#1428A0"/></svg>)";

// Answers every request with one fixed SVG and the metrics `metricsFor` gives the request's
// position in the run (counted from 1); `throwOn` names the requests that fail.
class FakeEngine : public NativeVectorizationEngine {
  public:
    std::function<NativeAccuracyMetrics(int)> metricsFor = [](int) {
        return NativeAccuracyMetrics{0.9, 0.8, 0.85, 0, 0};
    };
    std::function<bool(int)> throwOn = [](int) { return false; };
    std::atomic<int> calls{0};

    NativeTraceResult trace(const NativeTraceRequest&, std::stop_token) override {
        const int call = ++calls;
        if (throwOn(call))
            throw std::runtime_error("engine gave up on request " + std::to_string(call));
        NativeTraceResult result;
        result.svgText = kSquareSVG;
        result.winnerName = "fake";
        result.metrics = metricsFor(call);
        return result;
    }
};

}  // namespace qv::benchmark_test
