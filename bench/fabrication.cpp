// The fabrication audit and default cut-ready preparation of traced documents, against their
// peer: parsing the same text into the tree and collecting its shapes, which both must do.
// The goal is each within 3 times its peer at every size.
//
// Then drawings built to make the fabrication geometry run away (dashes finer than any cutter,
// curves whose distances overflow, text a trillion units high, coordinates beyond PostScript's
// numbers), against one legitimate job: the laser preset on the traced 1024 x 1024 drawing. Each
// must end, with its result or its message, within that one job ("x_laser_1024" at most 1), on
// one thread.

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

#include "bench/shape_collect_peer.h"
#include "bench/thread_time.h"
#include "bench/traced_documents.h"
#include "tests/support/hostile_documents.h"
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

void cutReady(const std::string& svg, const char* options) {
    char* out = nullptr;
    qv_vec_prepare_cut_ready(svg.c_str(), options, &out, nullptr);
    qv_vec_free_string(out);
}

void preset(const std::string& svg, const char* options) {
    char* json = nullptr;
    uint8_t* zip = nullptr;
    std::size_t length = 0;
    qv_vec_apply_preset(svg.c_str(), options, &json, &zip, &length, nullptr);
    qv_vec_free_string(json);
    qv_vec_free_bytes(zip, length);
}

// Processor seconds of the laser preset on the traced 1024 drawing, the mean of three, once a run.
double laserPeerSeconds() {
    static const double seconds = [] {
        const std::string svg = tracedDocument(1024);
        constexpr int kRounds = 3;
        const double start = qv::bench::threadSeconds();
        for (int round = 0; round < kRounds; ++round) preset(svg, "{\"preset_id\":\"lightburn_laser\"}");
        return (qv::bench::threadSeconds() - start) / kRounds;
    }();
    return seconds;
}

// One hostile drawing per iteration through `work`, reported against the peer.
void againstLaserJob(benchmark::State& state, const std::function<void()>& work) {
    double spent = 0;
    for (auto _ : state) {
        const double start = qv::bench::threadSeconds();
        work();
        spent += qv::bench::threadSeconds() - start;
    }
    state.counters["x_laser_1024"] = spent / static_cast<double>(state.iterations()) / laserPeerSeconds();
}

void BM_HostileFineDashesCutReady(benchmark::State& state) {
    const std::string svg = qv::testing::finelyDashedLine("0.0001");
    againstLaserJob(state, [&] { cutReady(svg, "{\"expand_strokes\":true}"); });
}

void BM_HostileFineDashesLaser(benchmark::State& state) {
    std::string svg = qv::testing::finelyDashedLine("0.000000001");
    svg.replace(svg.find("fill='none'"), 11, "fill='#ff0000'");
    againstLaserJob(state, [&] { preset(svg, "{\"preset_id\":\"lightburn_laser\"}"); });
}

void BM_HostileFarCubicSimplified(benchmark::State& state) {
    const std::string svg = qv::testing::cubicWithFarControlPoints("1e200");
    againstLaserJob(state, [&] { cutReady(svg, "{\"simplify_tolerance\":0.5}"); });
}

void BM_HostileFarCubicEmbroidery(benchmark::State& state) {
    const std::string svg = qv::testing::cubicWithFarControlPoints("1e200");
    againstLaserJob(state, [&] { preset(svg, "{\"preset_id\":\"embroidery_prep\"}"); });
}

void BM_HostileGiantTextLaser(benchmark::State& state) {
    const std::string svg = qv::testing::textRun("1e12", 3, 'o');
    againstLaserJob(state, [&] { preset(svg, "{\"preset_id\":\"lightburn_laser\"}"); });
}

void BM_HostileEpsBeyondPostScriptNumbers(benchmark::State& state) {
    const auto documents = qv::testing::documentsBeyondPostScriptNumbers();
    againstLaserJob(state, [&] {
        for (const auto& svg : documents) {
            uint8_t* eps = nullptr;
            std::size_t length = 0;
            qv_vec_export_eps(svg.c_str(), nullptr, &eps, &length, nullptr);
            qv_vec_free_bytes(eps, length);
        }
    });
}

BENCHMARK(BM_HostileFineDashesCutReady)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileFineDashesLaser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileFarCubicSimplified)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileFarCubicEmbroidery)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileGiantTextLaser)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HostileEpsBeyondPostScriptNumbers)->Unit(benchmark::kMillisecond);

BENCHMARK(BM_ParseAndCollectShapes)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnalyzeFabrication)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PrepareCutReadyDefaults)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
