// Every code format on traced documents at three sizes, against one parse and serialise of the
// same document (the least any rewrite of it costs). The traced pictures grow in paths and
// colours alike.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/parse_serialise_peer.h"
#include "engine/export/svg_code_exporter.h"

namespace {

using qv::bench::parseAndSerialiseSeconds;
using qv::bench::threadSeconds;

const qv::SVGCodeExportOptions kOptions{std::nullopt, 2, false, false, false};

// Goal for "tsx", "vue" and "min_svg": "x_parse_serialise" under 4 at every size.
void BM_CodeExport(benchmark::State& state, const char* format) {
    const std::string& svg = qv::bench::tracedDocumentOfSize(static_cast<int>(state.range(0)));
    const double baseline = parseAndSerialiseSeconds(svg);
    double spent = 0;
    std::size_t codeBytes = 0;
    for (auto _ : state) {
        const double start = threadSeconds();
        const auto response = qv::SVGCodeExporter::exportCode(svg, format, "Traced", kOptions);
        spent += threadSeconds() - start;
        codeBytes = response.code.size();
    }
    state.counters["x_parse_serialise"] = spent / static_cast<double>(state.iterations()) / baseline;
    state.counters["svg_kib"] = static_cast<double>(svg.size()) / 1024.0;
    state.counters["code_kib"] = static_cast<double>(codeBytes) / 1024.0;
}
BENCHMARK_CAPTURE(BM_CodeExport, tsx, "tsx")->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CodeExport, vue, "vue")->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CodeExport, min_svg, "min_svg")
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond);
// The SwiftUI writers first move the view box through the vectorizer library's tree; no goal.
BENCHMARK_CAPTURE(BM_CodeExport, swiftui, "swiftui")
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CodeExport, swiftui_shape, "swiftui_shape")
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond);

}  // namespace
