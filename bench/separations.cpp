// Colour separations of traced documents at three sizes, against one parse and serialise
// of the same document (the least any export of it costs) and against copying the
// document per colour. The traced pictures grow in size and colours alike.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bench/parse_serialise_peer.h"
#include "engine/export/native_exporters.h"
#include "engine/export/tests/separations_reference.h"
#include "base/svg/xml_document.h"

namespace {

using qv::bench::parseAndSerialiseSeconds;
using qv::bench::threadSeconds;

const std::string& documentOf(int size) { return qv::bench::tracedDocumentOfSize(size); }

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
