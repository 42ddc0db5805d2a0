// Colour separations of traced documents at three sizes, against one parse and serialise
// of the same document (the least any export of it costs) and against copying the
// document per colour. The traced pictures grow in size and colours alike.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <cmath>
#include <map>
#include <string>
#include <vector>

#include "core/export/native_exporters.h"
#include "core/export/tests/separations_reference.h"
#include "core/svg/xml_document.h"
#include "core/vec_bridge/ferrox_vec_bridge.h"

namespace {

// Processor time of this thread: the ratio below must not depend on what else the
// machine runs at the same time.
double threadSeconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// Discs of many colours over a soft gradient: a busy traced document with about one colour
// per disc, as a traced photo has many. The discs keep their size, so a larger picture
// has more of them, more paths and more colours.
std::string tracedDocument(int size) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(size) * size * 4);
    const int cell = 24;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            std::uint8_t* p = &rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            const int cx = x / cell, cy = y / cell;
            const double dx = x % cell - cell / 2.0, dy = y % cell - cell / 2.0;
            if (std::hypot(dx, dy) < cell * 0.38) {
                p[0] = static_cast<std::uint8_t>(40 + (cx * 53) % 200);
                p[1] = static_cast<std::uint8_t>(40 + (cy * 97) % 200);
                p[2] = static_cast<std::uint8_t>(40 + ((cx + cy) * 31) % 200);
            } else {
                p[0] = p[1] = static_cast<std::uint8_t>(200 + 55.0 * x / size);
                p[2] = 230;
            }
            p[3] = 255;
        }
    }
    return qv::FerroxVecBridge::traceFacetor(rgba, size, size, 4, 6, 16, 2);
}

const std::string& documentOf(int size) {
    static std::map<int, std::string> documents;
    auto found = documents.find(size);
    if (found == documents.end()) found = documents.emplace(size, tracedDocument(size)).first;
    return found->second;
}

// The mean of some rounds of parsing and serialising the document.
double parseAndSerialiseSeconds(const std::string& svg) {
    constexpr int kRounds = 20;
    const double start = threadSeconds();
    for (int round = 0; round < kRounds; ++round)
        benchmark::DoNotOptimize(qv::XMLDocument::parse(svg).serializeRoot());
    return (threadSeconds() - start) / kRounds;
}

void addDocumentCounters(benchmark::State& state, const std::string& svg, std::size_t colors) {
    state.counters["svg_kib"] = static_cast<double>(svg.size()) / 1024.0;
    state.counters["colors"] = static_cast<double>(colors);
}

void BM_ParseAndSerialise(benchmark::State& state) {
    const std::string& svg = documentOf(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(qv::XMLDocument::parse(svg).serializeRoot());
    state.counters["svg_kib"] = static_cast<double>(svg.size()) / 1024.0;
}
BENCHMARK(BM_ParseAndSerialise)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

// Goal: at the largest size under 10 times one parse and serialise ("x_parse_serialise").
void BM_Separations(benchmark::State& state) {
    const std::string& svg = documentOf(static_cast<int>(state.range(0)));
    const double baseline = parseAndSerialiseSeconds(svg);
    double spent = 0;
    std::vector<std::uint8_t> archive;
    for (auto _ : state) {
        const double start = threadSeconds();
        archive = qv::NativeExporters::exportColorSeparationsZIP(svg, true);
        spent += threadSeconds() - start;
    }
    state.counters["x_parse_serialise"] = spent / static_cast<double>(state.iterations()) / baseline;
    state.counters["zip_kib"] = static_cast<double>(archive.size()) / 1024.0;
    // The end record's entry count: the plates and the manifest.
    const std::size_t entries = archive[archive.size() - 12] | archive[archive.size() - 11] << 8;
    addDocumentCounters(state, svg, entries - 1);
}
BENCHMARK(BM_Separations)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

// The plates as a fresh copy per colour makes them; they must be the exporter's to the byte.
void BM_SeparationsCopyPerColour(benchmark::State& state) {
    const std::string& svg = documentOf(static_cast<int>(state.range(0)));
    std::vector<qv::separations_reference::ReferencePlate> plates;
    for (auto _ : state) plates = qv::separations_reference::plates(svg, true);

    const auto archive = qv::NativeExporters::exportColorSeparationsZIP(svg, true);
    const std::string bytes(archive.begin(), archive.end());
    for (const auto& plate : plates) {
        if (bytes.find(plate.markup) == std::string::npos) {
            state.SkipWithError("the exporter's plates differ from the per-colour copies");
            return;
        }
    }
    addDocumentCounters(state, svg, plates.size());
}
BENCHMARK(BM_SeparationsCopyPerColour)->Arg(256)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

}  // namespace
