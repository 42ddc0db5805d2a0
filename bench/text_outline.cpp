// Outlining live text against drawing the same live text. Goal: outlining a document takes at most
// the time renderSVGRGBA needs to draw it at 1024 x 1024, and both grow linearly with the lines.
// The fonts are those of the tests (tests/fonts/fonts.conf) unless FONTCONFIG_FILE says otherwise.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/text/text_outliner.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace {

// Before the font layer first starts, so the figures do not depend on the machine's fonts.
const bool kTestFonts = setenv("FONTCONFIG_FILE", QV_SOURCE_DIR "/tests/fonts/fonts.conf", 0) == 0;

// Lines of mixed families, weights and slants, one in four with a coloured tspan.
std::string textDocument(int lines) {
    static const char* const styles[] = {
        "font-family=\"Liberation Sans\"",
        "font-family=\"Liberation Serif\" font-weight=\"bold\"",
        "font-family=\"Liberation Mono\" font-style=\"italic\"",
        "font-family=\"DejaVu Sans\" font-weight=\"500\"",
    };
    const int height = lines * 16 + 8;
    std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 640 " + std::to_string(height) + "\">";
    for (int i = 0; i < lines; ++i) {
        svg += "<text x=\"8\" y=\"" + std::to_string(16 * (i + 1)) + "\" font-size=\"13\" " + styles[i % 4] + ">Line " +
               std::to_string(i) + ": the quick brown fox jumps over the lazy dog";
        if (i % 4 == 0) svg += " <tspan fill=\"#b03030\">again</tspan>";
        svg += "</text>";
    }
    return svg + "</svg>";
}

void BM_OutlineText(benchmark::State& state) {
    const std::string svg = textDocument(static_cast<int>(state.range(0)));
    std::int64_t paths = 0;
    for (auto _ : state) {
        const auto result = qv::TextOutliner::outlineAllText(svg, true);
        paths = result.generatedPathCount;
        benchmark::DoNotOptimize(result);
    }
    state.counters["paths"] = static_cast<double>(paths);
    state.SetComplexityN(state.range(0));
}

void BM_RenderLiveText(benchmark::State& state) {
    const std::string svg = textDocument(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(qv::FerroxVecBridge::renderSVGRGBA(svg, 1024, 1024, "#ffffff", false));
    }
    state.SetComplexityN(state.range(0));
}

// Both warm up first: the first run of a large document pays for the heap growing to hold it and
// for loading each face, which later runs reuse.
BENCHMARK(BM_OutlineText)->Arg(10)->Arg(100)->Arg(1000)->MinWarmUpTime(0.5)->MinTime(1)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);
BENCHMARK(BM_RenderLiveText)->Arg(10)->Arg(100)->Arg(1000)->MinWarmUpTime(0.5)->MinTime(1)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
