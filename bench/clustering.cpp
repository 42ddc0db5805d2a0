// Cost of the hierarchical colour clustering on generated images, from 256 to 2048
// pixels a side, so the growth with image size shows: flat shapes (few large regions)
// and noisy gradients (many small regions that merge over many rungs).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "clustering/color_clusters/runner.h"
#include "clustering/image/format.h"

namespace {

using qv::clustering::Color;
using qv::clustering::ColorImage;
using qv::clustering::color_clusters::Runner;

ColorImage flat_shapes(size_t side) {
    ColorImage image = ColorImage::new_w_h(side, side);
    const Color palette[] = {
        {240, 240, 235, 255}, {200, 40, 40, 255}, {30, 90, 200, 255}, {250, 200, 20, 255}};
    const double s = double(side);
    for (size_t y = 0; y < side; ++y) {
        for (size_t x = 0; x < side; ++x) {
            const double fx = x / s, fy = y / s;
            size_t k = 0;
            // Later tests overwrite k, so the band drawn last wins where regions overlap;
            // otherwise a pixel keeps the background colour 0. This test is a disc of radius 0.2
            // (0.2² = 0.04) centred at (0.3, 0.3).
            if ((fx - 0.3) * (fx - 0.3) + (fy - 0.3) * (fy - 0.3) < 0.04)
                k = 1;
            if (fx > 0.55 && fx < 0.9 && fy > 0.2 && fy < 0.6)
                k = 2;
            // Lower band cut off by the diagonal fx + fy = 1.6: at fx = 0.6, fy = 0.75 the sum is
            // 1.35, so k = 3.
            if (fy > 0.7 && fx + fy < 1.6)
                k = 3;
            image.set_pixel(x, y, palette[k]);
        }
    }
    return image;
}

ColorImage noisy_gradient(size_t side) {
    ColorImage image = ColorImage::new_w_h(side, side);
    // Fixed seed, so every run and every size draws the same noise sequence.
    uint32_t state = 12345;
    const auto noise = [&state] {
        // Linear congruential step that wraps modulo 2³² in unsigned arithmetic.
        state = state * 1664525u + 1013904223u;
        // Top byte mod 25, shifted down by 12, gives noise in -12..12.
        return int((state >> 24) % 25) - 12;
    };
    const auto clamp = [](int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); };
    for (size_t y = 0; y < side; ++y) {
        for (size_t x = 0; x < side; ++x) {
            // Integer division keeps each channel at most 254, since x, y < side; noise then
            // pushes it past 0 or 255, which clamp catches.
            const int r = int(255 * x / side), g = int(255 * y / side),
                      b = int(128 + 127 * (x + y) / (2 * side));
            // Braced initialisers evaluate left to right, so noise is drawn for r, g, b in that
            // order.
            image.set_pixel(x, y, {clamp(r + noise()), clamp(g + noise()), clamp(b + noise()), 255});
        }
    }
    return image;
}

// The settings the tracer's colour frontend uses with its default preset.
Runner tracer_runner(ColorImage image) {
    Runner runner;
    // Read before the image is moved into the runner.
    const size_t area = image.width * image.height;
    runner.init(std::move(image));
    runner.min_layer_area = 16;
    runner.max_layer_area = area;
    runner.max_hole_neighbours = 1;
    runner.hierarchy_limit = UINT32_MAX;
    runner.pixels_per_tick = 25600;
    runner.is_same_color_a = 2;
    runner.same_color_tolerance = 1;
    runner.layer_diff_threshold = 16;
    return runner;
}

template <ColorImage (*Generate)(size_t)>
void BM_ColorClustering(benchmark::State& state) {
    const size_t side = size_t(state.range(0));
    const ColorImage image = Generate(side);
    size_t layers = 0;
    for (auto _ : state) {
        // The image is copied into tracer_runner on each iteration, so that copy is inside the
        // timed loop.
        Runner runner = tracer_runner(image);
        const auto result = runner.run();
        layers = result.output.size();
        benchmark::DoNotOptimize(layers);
    }
    state.counters["layers"] = double(layers);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(side * side));
}

// Sides 256, 512, 1024 and 2048.
BENCHMARK_TEMPLATE(BM_ColorClustering, flat_shapes)
    ->RangeMultiplier(2)
    ->Range(256, 2048)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(BM_ColorClustering, noisy_gradient)
    ->RangeMultiplier(2)
    ->Range(256, 2048)
    ->Unit(benchmark::kMillisecond);

}  // namespace
