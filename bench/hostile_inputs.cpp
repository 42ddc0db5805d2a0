// Inputs written to exhaust the parser, the layout, the style engine, the rasteriser, the tracer's
// writer and the separations archive, against their peer: tracing a drawn 1024 x 1024 picture, what
// one legitimate conversion asks. Each hostile input must end, with its error or its picture,
// within ten such conversions ("x_trace_1024" at most 10), on one thread.

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include "bench/thread_time.h"
#include "bench/traced_documents.h"
#include "engine/export/native_exporters.h"
#include "base/svg/xml_document.h"
#include "tests/support/hostile_documents.h"
#include "vec/include/quorvel_vec.h"
#include "vec/svgdoc/pixmap_render.h"

namespace {

using qv::bench::threadSeconds;
using namespace qv::testing;

constexpr int kPeerSize = 1024;

double secondsOfOne(const std::function<void()>& work) {
    const double start = threadSeconds();
    work();
    return threadSeconds() - start;
}

void traceThePeerPicture(const std::vector<std::uint8_t>& picture) {
    char* svg = nullptr;
    qv_vec_trace_facetor_rgba(picture.data(), kPeerSize, kPeerSize, 4, 6, 16, 2, &svg, nullptr);
    qv_vec_free_string(svg);
}

// The mean of a few traces of the picture, measured once for the whole run.
double peerSeconds() {
    static const double seconds = [] {
        const auto picture = qv::bench::drawnPicture(kPeerSize, kPeerSize / 24);
        constexpr int kRounds = 3;
        double total = 0;
        for (int round = 0; round < kRounds; ++round) total += secondsOfOne([&] { traceThePeerPicture(picture); });
        return total / kRounds;
    }();
    return seconds;
}

// Runs one hostile input per iteration, failures being the expected outcome, and reports its cost
// against the peer.
void measureHostile(benchmark::State& state, const std::function<void()>& work) {
    double spent = 0;
    for (auto _ : state) {
        spent += secondsOfOne([&] {
            try {
                work();
            } catch (const std::exception&) {
            }
        });
    }
    state.counters["x_trace_1024"] = spent / static_cast<double>(state.iterations()) / peerSeconds();
}

void renderAt64(const std::string& svg) {
    benchmark::DoNotOptimize(qv::svgdoc::renderSvgToPixmap(svg, 64, 64, std::nullopt, false));
}

void BM_PeerTraceDrawnPicture(benchmark::State& state) {
    const auto picture = qv::bench::drawnPicture(kPeerSize, kPeerSize / 24);
    for (auto _ : state) traceThePeerPicture(picture);
}
BENCHMARK(BM_PeerTraceDrawnPicture)->Unit(benchmark::kMillisecond);

void BM_ParseEntityAmplification(benchmark::State& state) {
    const std::string svg = entityAmplification();
    measureHostile(state, [&] { benchmark::DoNotOptimize(qv::XMLDocument::parse(svg)); });
}
BENCHMARK(BM_ParseEntityAmplification)->Unit(benchmark::kMillisecond);

void BM_ParseManyAttributes(benchmark::State& state) {
    const std::string svg = elementWithAttributes(200000);
    measureHostile(state, [&] { benchmark::DoNotOptimize(qv::XMLDocument::parse(svg)); });
}
BENCHMARK(BM_ParseManyAttributes)->Unit(benchmark::kMillisecond);

// Text the 64 x 64 canvas never shows, at a normal size and at one no glyph cache can hold.
void BM_RenderTextOffTheCanvas(benchmark::State& state) {
    const std::string svg = textRun(state.range(0) ? "1e9" : "10", 200000);
    measureHostile(state, [&] { renderAt64(svg); });
}
BENCHMARK(BM_RenderTextOffTheCanvas)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_RenderTextTooLongToLayOut(benchmark::State& state) {
    const std::string svg = textRun("16", 600000, 'i');
    measureHostile(state, [&] { renderAt64(svg); });
}
BENCHMARK(BM_RenderTextTooLongToLayOut)->Unit(benchmark::kMillisecond);

// A self-crossing path of 130,000 segments filled, stroked and dashed.
void BM_RenderSelfCrossingPath(benchmark::State& state) {
    static const char* const kPaints[] = {"fill='black'", "fill='none' stroke='black'",
                                          "fill='none' stroke='black' stroke-dasharray='0.5 0.5'"};
    const std::string svg =
        kHostileOpen + "<path " + kPaints[state.range(0)] + " d='" + randomPolyline(130000) + "'/></svg>";
    measureHostile(state, [&] { renderAt64(svg); });
}
BENCHMARK(BM_RenderSelfCrossingPath)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void BM_RenderManyRulesOverManyElements(benchmark::State& state) {
    const std::string svg = manyRulesOverManyElements();
    measureHostile(state, [&] { renderAt64(svg); });
}
BENCHMARK(BM_RenderManyRulesOverManyElements)->Unit(benchmark::kMillisecond);

// Rules that all end in "rect", over rects whose groups they name (0), and the same inside a
// group that makes every rect match 100,000 of them (1).
void BM_RenderRulesEndingInABareElementName(benchmark::State& state) {
    const std::string svg = rulesEndingInABareElementName(state.range(0) == 1);
    measureHostile(state, [&] { renderAt64(svg); });
}
BENCHMARK(BM_RenderRulesEndingInABareElementName)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_TraceWithPrecisionBeyondTheWriter(benchmark::State& state) {
    const std::vector<std::uint8_t> pixels(8 * 8 * 4, 200);
    measureHostile(state, [&] {
        char* svg = nullptr;
        char* error = nullptr;
        qv_vec_trace_facetor_rgba(pixels.data(), 8, 8, 4, 6, 16, INT32_MAX, &svg, &error);
        qv_vec_free_string(svg);
        qv_vec_free_string(error);
    });
}
BENCHMARK(BM_TraceWithPrecisionBeyondTheWriter)->Unit(benchmark::kMillisecond);

// More colours than a ZIP archive has entries for.
void BM_SeparateTooManyColours(benchmark::State& state) {
    const std::string svg = distinctFills(70000);
    measureHostile(state, [&] { qv::NativeExporters::exportColorSeparationsZIP(svg, false); });
}
BENCHMARK(BM_SeparateTooManyColours)->Unit(benchmark::kMillisecond);

}  // namespace
