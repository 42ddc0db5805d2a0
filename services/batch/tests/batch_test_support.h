#pragma once
// Fixtures of the batch tests: small drawn images, an engine that answers without converting, and
// the parts of a run's records that vary from run to run taken out.

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "base/imaging/image_codec.h"
#include "engine/pipeline/run_results.h"

namespace qv::testing {

// A w × h image of two rectangles whose colours follow `seed`, written as PNG.
inline std::filesystem::path writeTestPNG(const std::filesystem::path& file, int w = 24, int h = 16, int seed = 0) {
    RGBAImage image{std::vector<std::uint8_t>(std::size_t(w) * h * 4), w, h};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &image.pixels[(std::size_t(y) * w + x) * 4];
            const bool inner = x > w / 4 && x < 3 * w / 4 && y > h / 4 && y < 3 * h / 4;
            p[0] = std::uint8_t(inner ? 40 * seed % 256 : 250);
            p[1] = std::uint8_t(inner ? 200 : 20 + 30 * seed % 200);
            p[2] = std::uint8_t(inner ? 90 : 30);
            p[3] = 255;
        }
    std::filesystem::create_directories(file.parent_path());
    const auto bytes = ImageCodec::encodePNG(image);
    std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return file;
}

inline const char* kScriptedSVG =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="16" viewBox="0 0 24 16">)"
    R"(<rect width="24" height="16" fill="#fa1e1e"/><rect x="6" y="4" width="12" height="8" fill="#00c85a"/></svg>)";

// Answers every request with the same small drawing and counts the calls.
class ScriptedEngine : public NativeVectorizationEngine {
  public:
    NativeTraceResult trace(const NativeTraceRequest&, std::stop_token) override {
        ++calls;
        return {kScriptedSVG, "scripted", {0.91, 0.82, 0.87, 300, 3}, 0.01, {}};
    }
    std::atomic<int> calls{0};
};

inline std::string readFile(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace qv::testing
