// The five presets on traced documents of three sizes, against their peer: cut-ready
// preparation with stroke expansion, welding and knock-out on the same document, the geometry
// the vinyl preset runs before its audit and its archive. The goal is vinyl within 3 times
// the peer at every size.

#include <benchmark/benchmark.h>

#include <string>

#include "bench/traced_documents.h"
#include "vec/include/quorvel_vec.h"

namespace {

using qv::bench::tracedDocument;

void BM_CutReadyExpandWeldKnockout(benchmark::State& state) {
    const std::string svg = tracedDocument(static_cast<int>(state.range(0)));
    const char* options = "{\"expand_strokes\":true,\"weld_same_color\":true,\"knockout_overlaps\":true,"
                          "\"outline_text\":true}";
    for (auto _ : state) {
        char* out = nullptr;
        if (qv_vec_prepare_cut_ready(svg.c_str(), options, &out, nullptr) != 0) state.SkipWithError("cut-ready failed");
        qv_vec_free_string(out);
    }
    state.counters["svg_kib"] = static_cast<double>(svg.size()) / 1024.0;
}

void applyPreset(benchmark::State& state, const char* options) {
    const std::string svg = tracedDocument(static_cast<int>(state.range(0)));
    std::size_t archive = 0;
    for (auto _ : state) {
        char* json = nullptr;
        uint8_t* zip = nullptr;
        std::size_t length = 0;
        if (qv_vec_apply_preset(svg.c_str(), options, &json, &zip, &length, nullptr) != 0)
            state.SkipWithError("preset failed");
        archive = length;
        qv_vec_free_string(json);
        qv_vec_free_bytes(zip, length);
    }
    state.counters["zip_kib"] = static_cast<double>(archive) / 1024.0;
}

void BM_PresetVinyl(benchmark::State& state) { applyPreset(state, "{\"preset_id\":\"cricut_vinyl\"}"); }
void BM_PresetLaser(benchmark::State& state) { applyPreset(state, "{\"preset_id\":\"lightburn_laser\"}"); }
void BM_PresetScreenprint(benchmark::State& state) { applyPreset(state, "{\"preset_id\":\"screenprint_dtf\"}"); }
void BM_PresetEmbroidery(benchmark::State& state) { applyPreset(state, "{\"preset_id\":\"embroidery_prep\"}"); }
void BM_PresetJournal(benchmark::State& state) { applyPreset(state, "{\"preset_id\":\"journal_patent\"}"); }
void BM_PresetPatent(benchmark::State& state) {
    applyPreset(state, "{\"preset_id\":\"journal_patent\",\"variant\":\"patent\"}");
}

BENCHMARK(BM_CutReadyExpandWeldKnockout)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresetVinyl)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresetLaser)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresetScreenprint)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresetEmbroidery)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresetJournal)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PresetPatent)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
