// Every code format on traced documents at three sizes, against one parse and serialise of the
// same document (the least any rewrite of it costs). The traced pictures grow in paths and
// colours alike.

#include <benchmark/benchmark.h>

#include <ctime>
#include <map>
#include <string>

#include "bench/traced_documents.h"
#include "core/export/svg_code_exporter.h"
#include "core/svg/xml_document.h"

namespace {

// Processor time of this thread: the ratio below must not depend on what else the machine runs.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// One disc size at every picture size, so a larger picture has more discs and more paths.
constexpr int kDiscCell = 24;

const std::string& documentOf(int size) {
    static std::map<int, std::string> documents;
    auto found = documents.find(size);
    if (found == documents.end()) found = documents.emplace(size, qv::bench::tracedDocument(size, kDiscCell)).first;
    return found->second;
}

// The mean of some rounds of parsing and serialising the document.
double parseAndSerialiseSeconds(const std::string& svg) {
    constexpr int kRounds = 20;
    const double start = threadSeconds();
    for (int round = 0; round < kRounds; ++round) benchmark::DoNotOptimize(qv::XMLDocument::parse(svg).serializeRoot());
    return (threadSeconds() - start) / kRounds;
}

const qv::SVGCodeExportOptions kOptions{std::nullopt, 2, false, false, false};

// Goal for "tsx", "vue" and "min_svg": "x_parse_serialise" under 4 at every size.
void BM_CodeExport(benchmark::State& state, const char* format) {
    const std::string& svg = documentOf(static_cast<int>(state.range(0)));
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
BENCHMARK_CAPTURE(BM_CodeExport, min_svg, "min_svg")->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
// The SwiftUI writers first move the view box through the vectorizer library's tree; no goal.
BENCHMARK_CAPTURE(BM_CodeExport, swiftui, "swiftui")->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_CodeExport, swiftui_shape, "swiftui_shape")
    ->Arg(256)
    ->Arg(512)
    ->Arg(1024)
    ->Unit(benchmark::kMillisecond);

}  // namespace
