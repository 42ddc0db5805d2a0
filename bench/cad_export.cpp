// DXF (R2000 and R12) and EPS export of traced documents, against their peer: parsing the same
// text into the tree and collecting its shapes, which every export must do. The goal is each
// export within 3 times its peer at every size.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/shape_collect_peer.h"
#include "bench/traced_documents.h"
#include "vec/include/quorvel_vec.h"

namespace {

using qv::bench::tracedDocument;

void BM_ParseAndCollectShapes(benchmark::State& state) {
    // the exports read live text as outlines, so the peer does too
    qv::bench::parseAndCollectShapes(state, true);
}

using ExportEntry = int32_t (*)(const char*, const char*, uint8_t**, size_t*, char**);

void run_export(benchmark::State& state, ExportEntry entry, const char* options) {
    const std::string svg = tracedDocument(static_cast<int>(state.range(0)));
    size_t length = 0;
    for (auto _ : state) {
        uint8_t* bytes = nullptr;
        if (entry(svg.c_str(), options, &bytes, &length, nullptr) != 0) state.SkipWithError("export failed");
        qv_vec_free_bytes(bytes, length);
    }
    state.counters["out_kib"] = static_cast<double>(length) / 1024.0;
}

void BM_ExportDxfR2000(benchmark::State& state) { run_export(state, qv_vec_export_dxf, nullptr); }
void BM_ExportDxfR12(benchmark::State& state) { run_export(state, qv_vec_export_dxf, "{\"version\":\"R12\"}"); }
void BM_ExportEps(benchmark::State& state) { run_export(state, qv_vec_export_eps, nullptr); }

BENCHMARK(BM_ParseAndCollectShapes)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportDxfR2000)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportDxfR12)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportEps)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
