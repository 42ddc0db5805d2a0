/*
 * Segments an image by hierarchical colour clustering. Fully transparent pixels are first
 * repainted with a key colour that no pixel uses, taken from a fixed list of 349 candidates. A
 * Runner is then configured from the frontend's settings and the key. segment runs it in one call,
 * while segment_with ticks it and reports progress and checks cancellation in between. The
 * resulting clusters are turned into layers by walking the runner's output list backwards.
 */
#include "tracer/frontend/color_cluster.h"

#include <algorithm>
#include <array>
#include <bitset>

#include "clustering/color_clusters/builder.h"
#include "tracer/error.h"

namespace qv::tracer {

namespace {

using clustering::color_clusters::Runner;

constexpr std::array<Color, 6> kPrimaryKeys{Color{255, 0, 0, 255},   Color{0, 255, 0, 255},
                                            Color{0, 0, 255, 255},   Color{255, 255, 0, 255},
                                            Color{0, 255, 255, 255}, Color{255, 0, 255, 255}};
// Then the grid of channel levels 0, 37, ..., 222, red slowest and blue fastest.
constexpr int kGridStep = 37;
constexpr int kGridLevels = 7;
// There are 6 primaries plus 7 * 7 * 7 = 343 grid colours, 349 in total.
constexpr size_t kCandidateCount = kPrimaryKeys.size() + kGridLevels * kGridLevels * kGridLevels;

// Grid index g splits into base-7 digits. For example, i = 56 gives g = 50, whose digits 1, 0, 1
// give (37, 0, 37).
Color candidate(size_t i) {
    if (i < kPrimaryKeys.size())
        return kPrimaryKeys[i];
    const size_t g = i - kPrimaryKeys.size();
    auto level = [](size_t n) { return static_cast<uint8_t>(n * kGridStep); };
    return Color{level(g / (kGridLevels * kGridLevels)), level(g / kGridLevels % kGridLevels),
                 level(g % kGridLevels), 255};
}

// Grid level of a channel value, or -1 when the value is not on the grid.
constexpr std::array<int8_t, 256> kGridLevel = [] {
    std::array<int8_t, 256> t{};
    t.fill(-1);
    // Only the grid levels 0, 37, ..., 222 get a level, and 255 is never one of them.
    for (int level = 0; level < kGridLevels; ++level) t[size_t(level * kGridStep)] = int8_t(level);
    return t;
}();

// Index of the candidate with exactly these r, g, b, or -1.
int candidate_index(uint8_t r, uint8_t g, uint8_t b) {
    // Inverts candidate(), so (37, 0, 37) gives 6 + (1 * 7 + 0) * 7 + 1 = 56.
    const int lr = kGridLevel[r], lg = kGridLevel[g], lb = kGridLevel[b];
    if (lr >= 0 && lg >= 0 && lb >= 0)
        return static_cast<int>(kPrimaryKeys.size()) + (lr * kGridLevels + lg) * kGridLevels + lb;
    auto extreme = [](uint8_t v) { return v == 0 || v == 255; };
    // Every primary uses only 0 and 255, and each contains a 255, so none of them can also be a
    // grid colour.
    if (!extreme(r) || !extreme(g) || !extreme(b))
        return -1;
    for (size_t i = 0; i < kPrimaryKeys.size(); ++i)
        if (kPrimaryKeys[i].r == r && kPrimaryKeys[i].g == g && kPrimaryKeys[i].b == b)
            return static_cast<int>(i);
    return -1;
}

bool has_transparent_pixel(const std::vector<uint8_t>& px) {
    for (size_t i = 3; i < px.size(); i += 4)
        if (px[i] == 0)
            return true;
    return false;
}

}  // namespace

std::optional<Color> find_key_color(const ColorImage& image) {
    // One pass marks every candidate in use; same answer as scanning once per candidate.
    std::bitset<kCandidateCount> used;
    const auto& px = image.pixels;
    // Alpha is ignored here. The RGB of transparent pixels also marks candidates as used, because
    // this runs before they are repainted.
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        const int c = candidate_index(px[i], px[i + 1], px[i + 2]);
        if (c >= 0)
            used.set(static_cast<size_t>(c));
    }
    for (size_t i = 0; i < kCandidateCount; ++i)
        if (!used.test(i))
            return candidate(i);
    return std::nullopt;
}

Runner ColorClusterFrontend::prepare_cluster_input(const ColorImage& image) const {
    if (image.width == 0 || image.height == 0)
        throw Error::empty_image();
    ColorImage copy = image;
    Color key{0, 0, 0, 0};
    // Any fully transparent pixel needs the key: a hole in an opaque logo must not be
    // traced as opaque black.
    if (has_transparent_pixel(copy.pixels)) {
        const std::optional<Color> found = find_key_color(copy);
        if (!found)
            throw Error::no_key_color();
        key = *found;
        auto& px = copy.pixels;
        // Matching pixels get the key's full RGBA, alpha included, so they no longer read as
        // transparent.
        for (size_t i = 0; i + 3 < px.size(); i += 4)
            if (px[i + 3] == 0) {
                px[i] = key.r;
                px[i + 1] = key.g;
                px[i + 2] = key.b;
                px[i + 3] = key.a;
            }
    }
    Runner runner;
    runner.min_layer_area = static_cast<size_t>(min_area_);
    // A layer may be as large as the whole image.
    runner.max_layer_area = image.width * image.height;
    runner.max_hole_neighbours = 1;
    runner.hierarchy_limit = UINT32_MAX;
    runner.pixels_per_tick = 25600;
    runner.is_same_color_a = same_color_shift_;
    runner.same_color_tolerance = 1;
    runner.layer_diff_threshold = layer_difference_;
    runner.key_color = key;
    // Diagonal connection is used only when layer_difference is 0.
    runner.connect_diagonal = layer_difference_ == 0;
    runner.skip_key_pixels = true;
    // The repainted copy is moved into the runner, which owns it from here on.
    runner.init(std::move(copy));
    return runner;
}

Segmentation layers_from_clusters(const clustering::color_clusters::Clusters& result, uint32_t width,
                                  uint32_t height) {
    Segmentation seg;
    seg.width = width;
    seg.height = height;
    seg.layers.reserve(result.output.size());
    // Output holds indices into clusters and is walked last to first.
    for (auto it = result.output.rbegin(); it != result.output.rend(); ++it) {
        const auto& c = result.clusters[*it];
        seg.layers.push_back(
            Layer{RegionMask{c.to_image_with_hole(result.width, false), c.rect.left, c.rect.top},
                  c.residue_color()});
    }
    return seg;
}

Segmentation ColorClusterFrontend::segment(const ColorImage& image) const {
    Runner runner = prepare_cluster_input(image);
    return layers_from_clusters(runner.run(), static_cast<uint32_t>(image.width),
                                static_cast<uint32_t>(image.height));
}

Segmentation ColorClusterFrontend::segment_with(const ColorImage& image, const Ctx& ctx) const {
    Runner runner = prepare_cluster_input(image);
    auto builder = runner.start();
    ctx.report(0, 0.0f);
    bool done = false;
    // ctx is checked after every tick, so it can stop the clustering between ticks. Progress is
    // given out of 100 and is clamped to 1.
    while (!done) {
        done = builder->tick();
        ctx.check();
        ctx.report(0, std::min(static_cast<float>(builder->progress()) / 100.0f, 1.0f));
    }
    // A final check runs before finish, so a stop request after the last tick still takes effect.
    ctx.check();
    auto result = builder->finish();
    ctx.report(0, 1.0f);
    return layers_from_clusters(result, static_cast<uint32_t>(image.width),
                                static_cast<uint32_t>(image.height));
}

}  // namespace qv::tracer
