// Scoring cost at the pipeline's evaluation size (512), against tracing the same image.
// The source grows so the cost of the one resampling that reads it shows.

#include <benchmark/benchmark.h>

#include <cmath>

#include "base/imaging/rgba_image.h"
#include "engine/pipeline/auto_router.h"
#include "engine/pipeline/scoring.h"
#include "engine/vec_bridge/ferrox_vec_bridge.h"

namespace {

// A flat logo with a soft shadow: a few colours, clean edges and one gradient.
qv::RGBAImage drawnLogo(std::int64_t size) {
    // Four bytes a pixel, row by row, so pixel (x, y) starts at (y × size + x) × 4.
    qv::RGBAImage image{std::vector<std::uint8_t>(std::size_t(size * size * 4)), size, size};
    for (std::int64_t y = 0; y < size; ++y) {
        for (std::int64_t x = 0; x < size; ++x) {
            // u and v run over [0, 1), so each shape keeps the same place and share of the picture
            // at every size.
            const double u = double(x) / double(size), v = double(y) / double(size);
            std::uint8_t* px = image.pixels.data() + (y * size + x) * 4;
            std::uint8_t r = 250, g = 248, b = 240;
            if (u > 0.1 && u < 0.5 && v > 0.1 && v < 0.5)
                r = 220, g = 30, b = 40;
            // Drawn after the red square, so the disc of radius 0.25 around (0.65, 0.6) covers the
            // square where they overlap.
            if (std::hypot(u - 0.65, v - 0.6) < 0.25)
                r = 20, g = 90, b = 200;
            // The band is drawn last and covers both shapes; its grey rises with u, e.g. u = 0.5
            // gives 127.
            if (v > 0.8 && v < 0.9)
                r = g = b = std::uint8_t(255 * u);
            // Alpha is always 255, so every pixel is opaque.
            px[0] = r, px[1] = g, px[2] = b, px[3] = 255;
        }
    }
    return image;
}

std::string traced(const qv::RGBAImage& image) {
    // Every tracing here uses the default preset's speckle, colour, layer and path settings.
    const auto preset = qv::FacetorPreset::defaultPreset;
    return qv::FerroxVecBridge::traceFacetor(image.pixels, image.width, image.height,
                                             qv::filterSpeckle(preset), qv::colorPrecision(preset),
                                             qv::layerDifference(preset), qv::pathPrecision(preset));
}

void BM_ScoreRenderedPixels(benchmark::State& state) {
    const auto source = drawnLogo(state.range(0));
    const auto size = qv::Scoring::scaledDimensions(source.width, source.height, qv::Scoring::kEvalSize);
    // drawnLogo takes one side, so the render is a square at the scaled width.
    const auto render = drawnLogo(size.width);
    for (auto _ : state) {
        // The render is handed over, as scoreSVG hands over its own; copying it is not scoring.
        state.PauseTiming();
        qv::RGBAImage copy = render;
        state.ResumeTiming();
        benchmark::DoNotOptimize(
            qv::Scoring::scoreRendered(source, std::move(copy), size, qv::Scoring::kAlphaWeight));
    }
}
BENCHMARK(BM_ScoreRenderedPixels)->Arg(256)->Arg(512)->Arg(1024)->Arg(2048)->Unit(benchmark::kMillisecond);

void BM_ScoreSVG(benchmark::State& state) {
    const auto source = drawnLogo(state.range(0));
    const std::string svg = traced(source);
    // One untimed scoring first: if it throws, the benchmark is skipped with the error instead of
    // throwing inside the timed loop.
    try {
        qv::Scoring::scoreSVG(svg, source);
    } catch (const std::exception& error) {
        state.SkipWithError(error.what());
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(qv::Scoring::scoreSVG(svg, source));
}
BENCHMARK(BM_ScoreSVG)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_TraceSameImage(benchmark::State& state) {
    const auto source = drawnLogo(state.range(0));
    // Each iteration traces the whole source, for comparison with BM_ScoreSVG at the same sizes.
    for (auto _ : state) benchmark::DoNotOptimize(traced(source));
}
BENCHMARK(BM_TraceSameImage)->Arg(512)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_RouteImage(benchmark::State& state) {
    const auto source = drawnLogo(state.range(0));
    for (auto _ : state) benchmark::DoNotOptimize(qv::AutoRouter::route(source));
}
BENCHMARK(BM_RouteImage)->Arg(512)->Arg(2048)->Unit(benchmark::kMillisecond);

}  // namespace
