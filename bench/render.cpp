// Rendering traced documents to pixels, at the sizes the pipeline asks for. The documents are
// traced from drawn pictures of the same size, so the path count grows with the size too.

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/traced_documents.h"
#include "vec/include/quorvel_vec.h"
#include "vec/svgdoc/parse_options.h"

namespace {

using qv::bench::tracedDocument;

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
