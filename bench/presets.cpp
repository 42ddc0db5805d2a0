// The presets on traced documents against their peer: cut-ready preparation with stroke
// expansion, welding and knock-out on the same document, the geometry every machine and print
// preset runs before its own steps. Two kinds of document: busy drawings of three sizes, and
// traced photographs of 800 x 600 and 1600 x 1200 pixels, whose thousands of nested regions
// share long borders. The goal is every preset within 3 times the peer on the 1600 x 1200 photo;
// each preset's `vs_cut_ready` counter is that ratio on every document, both sides timed in
// processor time in the same run. On the small drawings, whose peer takes tens of milliseconds,
// the ratio is reported but not held to the goal.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <utility>

#include "bench/thread_time.h"
#include "bench/traced_documents.h"
#include "vec/include/quorvel_vec.h"

namespace {

using qv::bench::threadSeconds;

enum Kind { kDrawing = 0, kPhoto = 1 };
using DocumentKey = std::pair<int, int>;  // the kind and the width; a photo is 3/4 as high as wide

const std::string& document(DocumentKey key) {
    static std::map<DocumentKey, std::string> documents;
    auto found = documents.find(key);
    if (found == documents.end())
        found = documents
                    .emplace(key, key.first == kPhoto ? qv::bench::tracedPhoto(key.second, key.second * 3 / 4)
                                                      : qv::bench::tracedDocument(key.second))
                    .first;
    return found->second;
}

DocumentKey keyOf(const benchmark::State& state) {
    return {static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
}

bool prepareCutReady(const std::string& svg) {
    const char* options = "{\"expand_strokes\":true,\"weld_same_color\":true,\"knockout_overlaps\":true,"
                          "\"outline_text\":true}";
    char* out = nullptr;
    const bool ok = qv_vec_prepare_cut_ready(svg.c_str(), options, &out, nullptr) == 0;
    qv_vec_free_string(out);
    return ok;
}

// Processor seconds of one cut-ready preparation of the document, measured once per document.
double peerSeconds(DocumentKey key) {
    static std::map<DocumentKey, double> seconds;
    auto found = seconds.find(key);
    if (found == seconds.end()) {
        const double start = threadSeconds();
        prepareCutReady(document(key));
        found = seconds.emplace(key, threadSeconds() - start).first;
    }
    return found->second;
}

void countPaths(benchmark::State& state, const std::string& svg) {
    std::size_t paths = 0;
    for (std::size_t at = svg.find("<path"); at != std::string::npos; at = svg.find("<path", at + 1)) ++paths;
    state.counters["paths"] = static_cast<double>(paths);
}

void BM_CutReadyExpandWeldKnockout(benchmark::State& state) {
    const std::string& svg = document(keyOf(state));
    for (auto _ : state)
        if (!prepareCutReady(svg)) state.SkipWithError("cut-ready failed");
    countPaths(state, svg);
}

void applyPreset(benchmark::State& state, const char* options) {
    const std::string& svg = document(keyOf(state));
    const double peer = peerSeconds(keyOf(state));
    std::size_t archive = 0;
    double spent = 0;
    for (auto _ : state) {
        char* json = nullptr;
        uint8_t* zip = nullptr;
        std::size_t length = 0;
        const double start = threadSeconds();
        if (qv_vec_apply_preset(svg.c_str(), options, &json, &zip, &length, nullptr) != 0)
            state.SkipWithError("preset failed");
        spent += threadSeconds() - start;
        archive = length;
        qv_vec_free_string(json);
        qv_vec_free_bytes(zip, length);
    }
    state.counters["zip_kib"] = static_cast<double>(archive) / 1024.0;
    state.counters["vs_cut_ready"] = spent / static_cast<double>(state.iterations()) / peer;
}

void BM_PresetVinyl(benchmark::State& state) { applyPreset(state, "{\"preset_id\":\"cricut_vinyl\"}"); }
void BM_PresetLaser(benchmark::State& state) { applyPreset(state, "{\"preset_id\":\"lightburn_laser\"}"); }
void BM_PresetScreenprint(benchmark::State& state) { applyPreset(state, "{\"preset_id\":\"screenprint_dtf\"}"); }
void BM_PresetEmbroidery(benchmark::State& state) { applyPreset(state, "{\"preset_id\":\"embroidery_prep\"}"); }
void BM_PresetJournal(benchmark::State& state) { applyPreset(state, "{\"preset_id\":\"journal_patent\"}"); }
void BM_PresetPatent(benchmark::State& state) {
    applyPreset(state, "{\"preset_id\":\"journal_patent\",\"variant\":\"patent\"}");
}

// Drawings of 256, 512 and 1024 pixels a side, then the two photos. One iteration each: the
// largest photo takes seconds per preset.
void documents(benchmark::internal::Benchmark* b) {
    for (int side : {256, 512, 1024}) b->Args({kDrawing, side});
    for (int width : {800, 1600}) b->Args({kPhoto, width});
    b->ArgNames({"photo", "width"})->Unit(benchmark::kMillisecond)->Iterations(1);
}

BENCHMARK(BM_CutReadyExpandWeldKnockout)->Apply(documents);
BENCHMARK(BM_PresetVinyl)->Apply(documents);
BENCHMARK(BM_PresetLaser)->Apply(documents);
BENCHMARK(BM_PresetScreenprint)->Apply(documents);
BENCHMARK(BM_PresetEmbroidery)->Apply(documents);
BENCHMARK(BM_PresetJournal)->Apply(documents);
BENCHMARK(BM_PresetPatent)->Apply(documents);

}  // namespace
