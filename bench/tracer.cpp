// Tracing cost over generated images of growing size, so that its growth with the pixel
// count shows. Run on one core: taskset -c 0 build/bench/bench_tracer
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <new>

#include "samples/emoji_drawing.h"
#include "tracer/config.h"

// Heap bytes in use and their high-water mark, so that each run can report the most
// memory the trace held at once. Every block carries its size in front.
namespace {
constexpr size_t kHeader = 16;  // keeps the blocks 16-byte aligned
size_t heap_in_use = 0;
size_t heap_peak = 0;
}  // namespace

void* operator new(size_t bytes) {
    void* block = std::malloc(bytes + kHeader);
    if (block == nullptr)
        throw std::bad_alloc();
    *static_cast<size_t*>(block) = bytes;
    heap_in_use += bytes;
    heap_peak = std::max(heap_peak, heap_in_use);
    return static_cast<char*>(block) + kHeader;
}

// The compiler takes the block given back for the one operator new returned, not
// the malloc'ed one in front of it.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* pointer) noexcept {
    if (pointer == nullptr)
        return;
    char* block = static_cast<char*>(pointer) - kHeader;
    heap_in_use -= *reinterpret_cast<size_t*>(block);
    std::free(block);
}
#pragma GCC diagnostic pop

void operator delete(void* pointer, size_t) noexcept {
    operator delete(pointer);
}

namespace {

using qv::clustering::Color;
using qv::clustering::ColorImage;
using qv::tracer::Config;

ColorImage emoji(size_t size) {
    qv::RGBAImage drawn = qv::samples::drawSmilingFace(static_cast<std::int64_t>(size));
    ColorImage img;
    img.width = size;
    img.height = size;
    img.pixels = std::move(drawn.pixels);
    return img;
}

// An opaque picture of smooth colour ramps: a diagonal sky and a radial sun blended over it.
ColorImage gradient(size_t size) {
    ColorImage img = ColorImage::new_w_h(size, size);
    const double s = static_cast<double>(size);
    for (size_t y = 0; y < size; ++y)
        for (size_t x = 0; x < size; ++x) {
            const double t = (x + y) / (2 * s);
            const double d = std::hypot(x - s * 0.7, y - s * 0.3) / (s * 0.25);
            const double sun = d < 1 ? 1 - d * d : 0;
            const auto mix = [sun](double sky, double light) { return uint8_t(std::lround(sky + (light - sky) * sun)); };
            img.set_pixel(x, y, Color{mix(40 + 180 * t, 255), mix(90 + 100 * t, 230 - 80 * d),
                                      mix(200 - 120 * t, 120 - 100 * d), 255});
        }
    return img;
}

// Uniform noise of up to +-12 on every colour channel of opaque pixels, from a fixed seed.
void add_noise(ColorImage& image) {
    uint32_t state = 7;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    };
    for (size_t i = 0; i + 3 < image.pixels.size(); i += 4) {
        if (image.pixels[i + 3] != 255)
            continue;
        for (size_t k = 0; k < 3; ++k) {
            const int v = image.pixels[i + k] + static_cast<int>(next() % 25u) - 12;
            image.pixels[i + k] = static_cast<uint8_t>(std::clamp(v, 0, 255));
        }
    }
}

enum Picture { kFlat, kGradient, kNoise };

ColorImage picture(Picture kind, size_t size) {
    switch (kind) {
        case kFlat:
            return emoji(size);
        case kGradient:
            return gradient(size);
        case kNoise:
            break;
    }
    ColorImage img = emoji(size);
    add_noise(img);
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
    size_t peak = 0;
    for (auto _ : state) {
        const size_t before = heap_in_use;
        heap_peak = before;
        std::string svg = pipeline.to_svg(img);
        bytes = svg.size();
        peak = std::max(peak, heap_peak - before);
        benchmark::DoNotOptimize(svg);
    }
    state.counters["svg_bytes"] = double(bytes);
    // The most heap the trace held at once, in multiples of the RGBA image.
    state.counters["heap/image"] = double(peak) / double(img.pixels.size());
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
