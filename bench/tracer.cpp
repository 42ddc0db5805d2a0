// Tracing cost over generated images of growing size, so that its growth with the pixel
// count shows. Run on one core: taskset -c 0 build/bench/tracer_bench
#include <benchmark/benchmark.h>

#include "examples/sample_art.h"
#include "tracer/config.h"

namespace {

using qv::clustering::ColorImage;
using qv::tracer::Config;

enum Picture { kFlat, kGradient, kNoise };

ColorImage picture(Picture kind, size_t size) {
    switch (kind) {
        case kFlat:
            return qv::examples::draw_emoji(size);
        case kGradient:
            return qv::examples::draw_gradient(size);
        case kNoise:
            break;
    }
    ColorImage img = qv::examples::draw_emoji(size);
    qv::examples::add_noise(img, 12, 7);
    return img;
}

enum Setup { kDefault, kPhoto, kBinary, kWatershed, kCutout };

// The studio's default tracer preset, its detailed photographic one, and the other
// frontends and layout on the default values.
Config setup(Setup kind) {
    Config c;
    c.filter_speckle = kind == kPhoto ? 2 : 4;
    c.color_precision = kind == kPhoto ? 8 : 6;
    c.layer_difference = kind == kPhoto ? 8 : 16;
    c.path_precision = 3;
    if (kind == kBinary)
        c.clustering = qv::tracer::Clustering::Binary;
    if (kind == kWatershed)
        c.clustering = qv::tracer::Clustering::Watershed;
    if (kind == kCutout)
        c.hierarchical = qv::tracer::Hierarchical::Cutout;
    return c;
}

void trace(benchmark::State& state, Picture kind, Setup config) {
    const size_t size = static_cast<size_t>(state.range(0));
    const ColorImage img = picture(kind, size);
    const auto pipeline = Config::build(setup(config));
    size_t bytes = 0;
    for (auto _ : state) {
        std::string svg = pipeline.to_svg(img);
        bytes = svg.size();
        benchmark::DoNotOptimize(svg);
    }
    state.counters["svg_bytes"] = double(bytes);
    state.counters["pixels/s"] =
        benchmark::Counter(double(size * size), benchmark::Counter::kIsIterationInvariantRate);
}

void sizes(benchmark::internal::Benchmark* b) {
    for (int s : {256, 512, 1024, 2048}) b->Arg(s);
    b->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(trace, flat_default, kFlat, kDefault)->Apply(sizes);
BENCHMARK_CAPTURE(trace, gradient_default, kGradient, kDefault)->Apply(sizes);
BENCHMARK_CAPTURE(trace, noise_default, kNoise, kDefault)->Apply(sizes);
BENCHMARK_CAPTURE(trace, gradient_photo, kGradient, kPhoto)->Apply(sizes);
BENCHMARK_CAPTURE(trace, noise_photo, kNoise, kPhoto)->Apply(sizes);
BENCHMARK_CAPTURE(trace, flat_binary, kFlat, kBinary)->Apply(sizes);
BENCHMARK_CAPTURE(trace, flat_watershed, kFlat, kWatershed)->Apply(sizes);
BENCHMARK_CAPTURE(trace, noise_watershed, kNoise, kWatershed)->Apply(sizes);
BENCHMARK_CAPTURE(trace, flat_cutout, kFlat, kCutout)->Apply(sizes);

}  // namespace
