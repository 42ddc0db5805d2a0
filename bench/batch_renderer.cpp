// The artifact renderer on traced documents at three sizes: several outputs of one cut-ready job
// against the same outputs made one by one from a single preparation, the least they can cost.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

#include "bench/thread_time.h"
#include "bench/traced_documents.h"
#include "engine/export/batch_artifact_renderer.h"
#include "engine/export/native_exporters.h"

namespace {

using qv::BatchOutputFormat;
// The renderer spreads formats over helper threads, so the whole process's processor time counts.
using qv::bench::processSeconds;

constexpr int kDiscCell = 24;

const std::string& documentOf(int size) {
    static std::map<int, std::string> documents;
    auto found = documents.find(size);
    if (found == documents.end()) found = documents.emplace(size, qv::bench::tracedDocument(size, kDiscCell)).first;
    return found->second;
}

const qv::DXFExportOptions kDXF{std::nullopt, "mm", "R12", false};
const qv::EPSExportOptions kEPS{false};

// One preparation, then each output of it once.
double oneByOneSeconds(const std::string& svg) {
    const double start = processSeconds();
    const std::string prepared =
        qv::NativeExporters::prepareCutReadySVG(svg, true, 0, false, false, false, false, true).svgText;
    benchmark::DoNotOptimize(qv::NativeExporters::exportDXF(prepared, kDXF));
    benchmark::DoNotOptimize(qv::NativeExporters::exportEPS(prepared, kEPS));
    return processSeconds() - start;
}

// Goal: svg, cut-svg, dxf and eps of a cut-ready job under 1.2 times the one-by-one peer
// ("x_one_by_one"): the renderer prepares the document once, however many outputs need it.
void BM_RenderCutReadyOutputs(benchmark::State& state) {
    const std::string& svg = documentOf(static_cast<int>(state.range(0)));
    const std::vector<BatchOutputFormat> formats{BatchOutputFormat::svg, BatchOutputFormat::cutSvg,
                                                 BatchOutputFormat::dxf, BatchOutputFormat::eps};
    double spent = 0;
    double peer = 0;
    for (auto _ : state) {
        const double start = processSeconds();
        benchmark::DoNotOptimize(qv::BatchArtifactRenderer::renderArtifacts(svg, "bench", state.range(0),
                                                                            state.range(0), formats, true, {},
                                                                            kDXF, kEPS, false));
        spent += processSeconds() - start;
        state.PauseTiming();
        peer += oneByOneSeconds(svg);
        state.ResumeTiming();
    }
    state.counters["x_one_by_one"] = spent / peer;
    state.counters["svg_kib"] = static_cast<double>(svg.size()) / 1024.0;
}
BENCHMARK(BM_RenderCutReadyOutputs)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
