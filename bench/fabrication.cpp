// The fabrication audit and default cut-ready preparation of traced documents, against their
// peer: parsing the same text into the tree and collecting its shapes, which both must do.
// The goal is each within 3 times its peer at every size.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/shape_collect_peer.h"
#include "bench/traced_documents.h"
#include "vec/include/quorvel_vec.h"

namespace {

using qv::bench::tracedDocument;

void BM_ParseAndCollectShapes(benchmark::State& state) {
    qv::bench::parseAndCollectShapes(state, false);
}

void BM_AnalyzeFabrication(benchmark::State& state) {
    const std::string svg = tracedDocument(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        char* json = nullptr;
        if (qv_vec_analyze_fabrication(svg.c_str(), &json, nullptr) != 0) state.SkipWithError("audit failed");
        qv_vec_free_string(json);
    }
}

void BM_PrepareCutReadyDefaults(benchmark::State& state) {
    const std::string svg = tracedDocument(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        char* out = nullptr;
        if (qv_vec_prepare_cut_ready(svg.c_str(), nullptr, &out, nullptr) != 0) state.SkipWithError("cut-ready failed");
        qv_vec_free_string(out);
    }
}

BENCHMARK(BM_ParseAndCollectShapes)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyzeFabrication)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareCutReadyDefaults)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
