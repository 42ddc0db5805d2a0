// Rendering traced documents to pixels, at the sizes the pipeline asks for. The documents are
// traced from drawn pictures of the same size, so the path count grows with the size too.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "vec/include/quorvel_vec.h"
#include "vec/svgdoc/parse_options.h"

namespace {

// Many small discs of varied colours over a soft horizontal gradient: a busy traced document.
std::vector<std::uint8_t> drawnPicture(int size) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
    const int cell = std::max(8, size / 24);
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            const int cx = x / cell, cy = y / cell;
            const double dx = x % cell - cell / 2.0, dy = y % cell - cell / 2.0;
            if (std::hypot(dx, dy) < cell * 0.38) {
                p[0] = static_cast<std::uint8_t>(40 + (cx * 53) % 200);
                p[1] = static_cast<std::uint8_t>(40 + (cy * 97) % 200);
                p[2] = static_cast<std::uint8_t>(40 + ((cx + cy) * 31) % 200);
            } else {
                p[0] = p[1] = static_cast<std::uint8_t>(200 + 55.0 * x / size);
                p[2] = 230;
            }
            p[3] = 255;
        }
    }
    return rgba;
}

std::string tracedDocument(int size) {
    const auto picture = drawnPicture(size);
    char* svg = nullptr;
    if (qv_vec_trace_facetor_rgba(picture.data(), size, size, 4, 6, 16, 2, &svg, nullptr) != 0) return {};
    std::string text(svg);
    qv_vec_free_string(svg);
    return text;
}

void BM_RenderTracedDocument(benchmark::State& state) {
    const int size = static_cast<int>(state.range(0));
    const std::string svg = tracedDocument(size);
    if (svg.empty()) {
        state.SkipWithError("tracing failed");
        return;
    }
    for (auto _ : state) {
        std::uint8_t* rgba = nullptr;
        std::size_t length = 0;
        std::uint32_t width = 0, height = 0;
        qv_vec_render_svg_rgba_ex(svg.c_str(), size, size, "#ffffff", 0, &rgba, &length, &width, &height, nullptr);
        qv_vec_free_bytes(rgba, length);
    }
    state.counters["svg_kib"] = static_cast<double>(svg.size()) / 1024.0;
}
BENCHMARK(BM_RenderTracedDocument)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

// Parsing into the tree alone, to show how the cost splits between reading and drawing.
void BM_ParseTracedDocument(benchmark::State& state) {
    const std::string svg = tracedDocument(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(qv::svgdoc::parseDocument(svg));
}
BENCHMARK(BM_ParseTracedDocument)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
