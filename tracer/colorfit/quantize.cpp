/*
 * Chooses an automatic palette for a segmentation and recolours its layers with it. Canvas
 * flattens the layers into one label per pixel. grouped() clusters the colours of layer interiors
 * into flat fills, heaviest first. histogram_peaks() finds the modes of a blurred colour histogram
 * over all visible pixels, and add_inks() matches thin strokes, which have no interior, to those
 * modes. palette() runs these steps in that order under the colour limit, and fit() hands its
 * result to FixedPalette.
 */
#include "tracer/colorfit/quantize.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <deque>
#include <map>
#include <tuple>
#include <unordered_map>

#include "tracer/colorfit/oklab.h"

namespace qv::tracer {

namespace {

using Rgb = std::array<uint8_t, 3>;

// Squared Oklab distances, each written as it always was so that it rounds the same (the
// first as the product, the others as the literal): 0.05 is about where two flat colours
// stop looking like one; 0.15 (0.0225) is how far a thin stroke's smeared colour may lie
// from the ink it was drawn with; 0.03 (0.0009) is the least contrast that makes an edge
// pixel a candidate for an ink at all.
const double kGroupRadiusSq = 0.05 * 0.05;
constexpr double kPeakRadiusSq = 0.0225;
constexpr double kStrokeContrastSq = 0.0009;
// In squared sRGB steps: 32 levels off on each of the three channels (3 * 32 * 32), the
// noise an anti-aliased pixel may have off the line between an ink and its background.
constexpr double kBlendToleranceSq = 3 * 32.0 * 32.0;

Oklab lab_of(const Rgb& c) {
    return srgb_to_oklab(c[0], c[1], c[2]);
}
Rgb rgb_of(const Color& c) {
    return {c.r, c.g, c.b};
}

// True when the colour lies within the grouping radius of at least one of the given colours; false
// for an empty list.
bool near_any(const Oklab& lab, const std::vector<Oklab>& labs) {
    return std::any_of(labs.begin(), labs.end(),
                       [&](const Oklab& o) { return lab.sq_distance(o) <= kGroupRadiusSq; });
}

// The image as a grid of layer indices (-1: no layer), later layers painting over earlier.
class Canvas {
  public:
    // Each mask is placed at its own offset and clipped to the image, and a later layer overwrites
    // an earlier one, so a pixel keeps only its topmost layer.
    Canvas(const Segmentation& seg) : w_(seg.width), h_(seg.height), labels_(size_t(w_) * h_, -1) {
        for (size_t i = 0; i < seg.layers.size(); ++i) {
            const RegionMask& m = seg.layers[i].mask;
            for (size_t y = 0; y < m.image.height; ++y)
                for (size_t x = 0; x < m.image.width; ++x) {
                    const int64_t ix = m.x + int64_t(x), iy = m.y + int64_t(y);
                    if (ix < 0 || iy < 0 || ix >= w_ || iy >= h_ || !m.image.get_pixel(x, y))
                        continue;
                    labels_[size_t(iy) * w_ + size_t(ix)] = int32_t(i);
                }
        }
    }

    int64_t width() const { return w_; }
    int64_t height() const { return h_; }
    bool inside(int64_t x, int64_t y) const { return x >= 0 && y >= 0 && x < w_ && y < h_; }
    // The coordinates must be inside the image; callers check with inside() first.
    int32_t label(int64_t x, int64_t y) const { return labels_[size_t(y) * w_ + size_t(x)]; }

    // Every pixel of the 3 x 3 neighbourhood, clipped to the image, carries the label.
    bool is_interior_pixel(int32_t label, int64_t x, int64_t y) const {
        // Neighbours outside the image are skipped, so a pixel on the border of the image can
        // still count as interior.
        for (int64_t dy = -1; dy <= 1; ++dy)
            for (int64_t dx = -1; dx <= 1; ++dx)
                if (inside(x + dx, y + dy) && this->label(x + dx, y + dy) != label)
                    return false;
        return true;
    }

  private:
    int64_t w_, h_;
    std::vector<int32_t> labels_;
};

struct Group {
    uint64_t weight;
    Rgb rgb;
};

// Greedy clustering. Candidates are sorted lightest first, so taking from the back seeds each
// group with the heaviest colour left, ties going to the larger colour. The seed absorbs every
// remaining colour within the radius of the seed itself, not of the group. Example: A 100 pixels,
// B 40 near A, C 30 far from both gives groups A of weight 140 and C of weight 30.
std::vector<Group> grouped(const std::map<Rgb, uint64_t>& interior) {
    struct Candidate {
        uint64_t weight;
        Rgb rgb;
        Oklab lab;
    };
    std::vector<Candidate> cands;
    for (const auto& [rgb, count] : interior) cands.push_back({count, rgb, lab_of(rgb)});
    std::stable_sort(cands.begin(), cands.end(), [](const Candidate& a, const Candidate& b) {
        return std::tie(a.weight, a.rgb) < std::tie(b.weight, b.rgb);
    });
    std::vector<Group> groups;
    while (!cands.empty()) {
        const Candidate seed = cands.back();
        cands.pop_back();
        uint64_t weight = seed.weight;
        std::erase_if(cands, [&](const Candidate& c) {
            if (c.lab.sq_distance(seed.lab) > kGroupRadiusSq)
                return false;
            weight += c.weight;
            return true;
        });
        groups.push_back({weight, seed.rgb});
    }
    // Heaviest group first, which is the order palette() takes them in.
    std::stable_sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
        return std::tie(a.weight, a.rgb) > std::tie(b.weight, b.rgb);
    });
    return groups;
}

struct Peak {
    uint64_t total;
    Rgb rgb;
    Oklab lab;
};

// 32 levels per channel, from the top five bits of each byte.
constexpr int kBins = 32;
constexpr size_t kBinCount = kBins * kBins * kBins;

size_t bin_of(const Rgb& c) {
    // Example: (255, 8, 0) lands in bin 31 * 1024 + 1 * 32 + 0 = 31776.
    return size_t(c[0] >> 3) * 1024 + size_t(c[1] >> 3) * 32 + size_t(c[2] >> 3);
}

std::vector<Peak> histogram_peaks(const std::map<Rgb, uint64_t>& counts) {
    std::vector<uint64_t> hist(kBinCount, 0);
    for (const auto& [rgb, count] : counts) hist[bin_of(rgb)] += count;
    const size_t strides[] = {1, 32, 1024};
    // Six passes of a 1-2-1 blur, each axis twice: blue, green, red, then again. A bin on the edge
    // of an axis counts itself in place of its missing neighbour. Every pass scales the sums by
    // about four, which does not matter because only the order of values is used.
    for (int pass = 0; pass < 6; ++pass) {
        const size_t stride = strides[pass % 3];
        std::vector<uint64_t> next(kBinCount);
        for (size_t i = 0; i < kBinCount; ++i) {
            const size_t coord = i / stride % kBins;
            const size_t prev = coord == 0 ? i : i - stride, after = coord == kBins - 1 ? i : i + stride;
            next[i] = hist[prev] + 2 * hist[i] + hist[after];
        }
        hist = std::move(next);
    }

    // Hill climbing: every nonzero bin points to a higher neighbour, and a bin left pointing to
    // itself is a peak.
    std::vector<uint32_t> pointer(kBinCount);
    for (size_t i = 0; i < kBinCount; ++i) pointer[i] = uint32_t(i);
    std::vector<bool> visited(kBinCount, false);
    std::vector<uint32_t> plateau;
    for (size_t start = 0; start < kBinCount; ++start) {
        if (visited[start] || hist[start] == 0)
            continue;
        const uint64_t v = hist[start];
        size_t best = start;
        plateau.assign(1, uint32_t(start));
        visited[start] = true;
        // Floods the plateau of 26-connected bins with the start's value, tracking the highest bin
        // seen around all of it; every bin of the plateau then points there, or to itself as a
        // peak when nothing higher was found.
        for (size_t q = 0; q < plateau.size(); ++q) {
            const int r = int(plateau[q] / 1024), g = int(plateau[q] / 32 % 32), b = int(plateau[q] % 32);
            for (int dr = -1; dr <= 1; ++dr)
                for (int dg = -1; dg <= 1; ++dg)
                    for (int db = -1; db <= 1; ++db) {
                        const int nr = r + dr, ng = g + dg, nb = b + db;
                        if ((dr | dg | db) == 0 || nr < 0 || ng < 0 || nb < 0 || nr >= kBins || ng >= kBins ||
                            nb >= kBins)
                            continue;
                        const size_t n = size_t(nr) * 1024 + size_t(ng) * 32 + size_t(nb);
                        if (hist[n] > hist[best])
                            best = n;
                        if (hist[n] == v && !visited[n]) {
                            visited[n] = true;
                            plateau.push_back(uint32_t(n));
                        }
                    }
        }
        for (uint32_t p : plateau) pointer[p] = uint32_t(best);
    }

    struct PeakStats {
        uint64_t total = 0;
        Rgb rgb{};
        uint64_t dist = 0;
        uint64_t count = 0;
        bool any = false;
    };
    std::map<size_t, PeakStats> stats;
    // Each colour follows the pointers up to its peak. The chain ends because every step rises to
    // a strictly higher value.
    for (const auto& [rgb, count] : counts) {
        const size_t bin = bin_of(rgb);
        size_t peak = bin;
        while (pointer[peak] != peak) peak = pointer[peak];
        auto sq = [](int64_t d) { return uint64_t(d * d); };
        const uint64_t dist = sq(int64_t(bin / 1024) - int64_t(peak / 1024)) +
                              sq(int64_t(bin / 32 % 32) - int64_t(peak / 32 % 32)) +
                              sq(int64_t(bin % 32) - int64_t(peak % 32));
        PeakStats& s = stats[peak];
        s.total += count;
        // A peak is represented by the colour whose bin lies nearest the peak bin; ties go to the
        // larger count, then the larger colour.
        const bool better = !s.any || dist < s.dist || (dist == s.dist && count > s.count) ||
                            (dist == s.dist && count == s.count && rgb > s.rgb);
        if (better) {
            s.rgb = rgb;
            s.dist = dist;
            s.count = count;
            s.any = true;
        }
    }
    std::vector<Peak> peaks;
    for (const auto& [bin, s] : stats) peaks.push_back({s.total, s.rgb, lab_of(s.rgb)});
    // Largest total first, so add_inks() prefers the bigger peak when two are equally near.
    std::stable_sort(peaks.begin(), peaks.end(), [](const Peak& a, const Peak& b) {
        return std::tie(a.total, a.rgb) > std::tie(b.total, b.rgb);
    });
    return peaks;
}

// Adds the colours of thin strokes: pixels squeezed between two like-coloured neighbours.
void add_inks(const Canvas& canvas, const std::vector<Rgb>& layer_rgb, const std::vector<Oklab>& layer_lab,
              const std::vector<Peak>& peaks, double stroke_threshold, uint64_t max_colors,
              std::vector<Rgb>& palette) {
    const int64_t w = canvas.width(), h = canvas.height();
    std::vector<Oklab> palette_lab;
    for (const Rgb& c : palette) palette_lab.push_back(lab_of(c));

    struct Candidate {
        Rgb rgb;
        bool flagged = false;
    };
    // Step 1, candidates: edge pixels lying between two samples of one background, one or
    // two pixels away on either side along an axis: where a stroke too thin to have an
    // interior of its own crosses. Each carries the background colour it interrupts.
    std::vector<Candidate> cand(size_t(w * h));
    // Horizontal, vertical and both diagonals.
    const int64_t axes[4][2] = {{1, 0}, {0, 1}, {1, 1}, {1, -1}};
    for (int64_t y = 0; y < h; ++y)
        for (int64_t x = 0; x < w; ++x) {
            const int32_t c = canvas.label(x, y);
            // Only edge pixels of some layer can be stroke candidates; pixels with no layer and
            // interior pixels are skipped.
            if (c < 0 || canvas.is_interior_pixel(c, x, y))
                continue;
            // Starts at the contrast floor and keeps the axis and step whose background differs
            // most from the pixel's own layer.
            double best = kStrokeContrastSq;
            Candidate& out = cand[size_t(y * w + x)];
            for (const auto& axis : axes)
                for (int64_t k = 1; k <= 2; ++k) {
                    const int64_t ax = x + k * axis[0], ay = y + k * axis[1];
                    const int64_t bx = x - k * axis[0], by = y - k * axis[1];
                    if (!canvas.inside(ax, ay) || !canvas.inside(bx, by))
                        continue;
                    const int32_t la = canvas.label(ax, ay), lb = canvas.label(bx, by);
                    if (la < 0 || lb < 0 || la == c || lb == c)
                        continue;
                    // Both sides must show one background: two layers whose colours lie within the
                    // grouping radius.
                    if (layer_lab[size_t(la)].sq_distance(layer_lab[size_t(lb)]) > kGroupRadiusSq)
                        continue;
                    const double d = layer_lab[size_t(la)].sq_distance(layer_lab[size_t(c)]);
                    if (d <= best)
                        continue;
                    best = d;
                    const Rgb& pa = layer_rgb[size_t(la)];
                    const Rgb& pb = layer_rgb[size_t(lb)];
                    // The recorded background is the midpoint of the two samples, e.g.
                    // (255,255,255) and (250,250,250) give (252,252,252).
                    out.rgb = {uint8_t((pa[0] + pb[0]) / 2), uint8_t((pa[1] + pb[1]) / 2),
                               uint8_t((pa[2] + pb[2]) / 2)};
                    out.flagged = true;
                }
        }

    std::unordered_map<uint32_t, Oklab> lab_cache;
    auto cand_lab = [&](const Rgb& c) {
        // Packs the three bytes into 24 bits as the cache key.
        const uint32_t key = uint32_t(c[0]) << 16 | uint32_t(c[1]) << 8 | c[2];
        auto it = lab_cache.find(key);
        if (it == lab_cache.end())
            it = lab_cache.emplace(key, lab_of(c)).first;
        return it->second;
    };

    // Step 2, per run of touching candidates of one background: the run's stroke colour
    // (the layer colour farthest from that background), matched to the nearest histogram
    // peak as its ink; then each pixel that is a mix of ink and background adds the share
    // of ink it shows to that ink's score.
    std::map<Rgb, double> scores;
    std::vector<int64_t> group;
    for (int64_t start = 0; start < w * h; ++start) {
        if (!cand[size_t(start)].flagged)
            continue;
        cand[size_t(start)].flagged = false;
        group.assign(1, start);
        // An 8-connected flood fill over flagged pixels; each neighbour is compared with the
        // background of the pixel that reached it, so a slowly shifting background can chain into
        // one run.
        for (size_t q = 0; q < group.size(); ++q) {
            const int64_t qx = group[q] % w, qy = group[q] / w;
            const Oklab qlab = cand_lab(cand[size_t(group[q])].rgb);
            for (int64_t dy = -1; dy <= 1; ++dy)
                for (int64_t dx = -1; dx <= 1; ++dx) {
                    const int64_t nx = qx + dx, ny = qy + dy;
                    if (!canvas.inside(nx, ny))
                        continue;
                    Candidate& n = cand[size_t(ny * w + nx)];
                    if (!n.flagged || cand_lab(n.rgb).sq_distance(qlab) > kGroupRadiusSq)
                        continue;
                    n.flagged = false;
                    group.push_back(ny * w + nx);
                }
        }

        auto layer_colour = [&](int64_t p) { return layer_rgb[size_t(canvas.label(p % w, p / w))]; };
        // Starts with the first pixel's layer colour at distance 0 and keeps the layer colour
        // farthest, in squared RGB, from its pixel's background.
        Rgb stroke = layer_colour(group[0]);
        int64_t stroke_dist = 0;
        for (int64_t p : group) {
            const Rgb lc = layer_colour(p), k = cand[size_t(p)].rgb;
            int64_t d = 0;
            for (int i = 0; i < 3; ++i) d += (int64_t(lc[i]) - k[i]) * (int64_t(lc[i]) - k[i]);
            if (d > stroke_dist) {
                stroke_dist = d;
                stroke = lc;
            }
        }
        const Oklab stroke_lab = lab_of(stroke);
        // A stroke already close to a chosen colour adds nothing.
        if (near_any(stroke_lab, palette_lab))
            continue;
        // palette() calls this only with at least one peak. The strict comparison keeps the
        // earlier, larger peak on ties.
        const Peak* nearest = &peaks[0];
        for (const Peak& p : peaks)
            if (p.lab.sq_distance(stroke_lab) < nearest->lab.sq_distance(stroke_lab))
                nearest = &p;
        // The run is dropped when no peak lies within the stroke radius, or when the matching peak
        // is itself already near a chosen colour.
        if (nearest->lab.sq_distance(stroke_lab) > kPeakRadiusSq || near_any(nearest->lab, palette_lab))
            continue;
        const Rgb m = nearest->rgb;

        for (int64_t p : group) {
            const Rgb k = cand[size_t(p)].rgb, lc = layer_colour(p);
            // An ink equal to the background would make dd zero below, so such pixels are skipped.
            if (m == k)
                continue;
            double d[3], pk[3], dd = 0, proj = 0;
            for (int i = 0; i < 3; ++i) {
                d[i] = double(m[i]) - double(k[i]);
                pk[i] = double(lc[i]) - double(k[i]);
                dd += d[i] * d[i];
                proj += pk[i] * d[i];
            }
            // t is where the layer colour projects onto the segment from background to ink; off is
            // its squared distance from that segment, so only colours that look like a blend of
            // the two pass.
            const double t = std::clamp(proj / dd, 0.0, 1.0);
            double off = 0;
            for (int i = 0; i < 3; ++i) off += (pk[i] - t * d[i]) * (pk[i] - t * d[i]);
            if (off > kBlendToleranceSq)
                continue;
            double coverage = 0;
            for (int i = 0; i < 3; ++i) {
                // Per channel, the step away from the background divided by the room left in that
                // direction (up to 255 or down to 0); the largest channel wins. Example:
                // background 200 and layer 100 give 100 / 200 = 0.5.
                const double denom = lc[i] >= k[i] ? 255.0 - k[i] : double(k[i]);
                coverage = std::max(coverage, denom > 0 ? std::abs(pk[i]) / denom : 0.0);
            }
            scores[m] += coverage;
        }
    }

    // Step 3: the inks that cover enough of the picture join the palette, best first.
    std::vector<std::pair<Rgb, double>> ranked(scores.begin(), scores.end());
    // Highest score first; equal scores keep the map's order of ascending colour.
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const auto& a, const auto& b) { return a.second > b.second; });
    for (const auto& [rgb, score] : ranked) {
        // The scores are sorted, so once one falls below the threshold every later one does too; a
        // full palette also ends the loop.
        if (score < stroke_threshold || palette.size() >= max_colors)
            break;
        const Oklab lab = lab_of(rgb);
        // Also skips inks near one added earlier in this loop.
        if (near_any(lab, palette_lab))
            continue;
        palette.push_back(rgb);
        palette_lab.push_back(lab);
    }
}

}  // namespace

std::vector<Color> AutoQuantize::palette(uint64_t max_colors, const Segmentation& seg) {
    // No room, or an empty image, gives an empty palette, which leaves fit() changing nothing.
    if (max_colors == 0 || seg.width == 0 || seg.height == 0)
        return {};
    const Canvas canvas(seg);
    const size_t n = seg.layers.size();
    // Visible pixels and interior pixels per layer, counting only where the layer is topmost.
    std::vector<uint64_t> pixels(n, 0), interior(n, 0);
    for (int64_t y = 0; y < canvas.height(); ++y)
        for (int64_t x = 0; x < canvas.width(); ++x) {
            const int32_t l = canvas.label(x, y);
            if (l < 0)
                continue;
            ++pixels[size_t(l)];
            if (canvas.is_interior_pixel(l, x, y))
                ++interior[size_t(l)];
        }
    std::vector<Rgb> layer_rgb(n);
    std::vector<Oklab> layer_lab(n);
    // Keyed by colour, so layers of one colour pool their counts.
    std::map<Rgb, uint64_t> all_counts, interior_counts;
    for (size_t i = 0; i < n; ++i) {
        layer_rgb[i] = rgb_of(seg.layers[i].color);
        layer_lab[i] = lab_of(layer_rgb[i]);
        if (pixels[i] != 0)
            all_counts[layer_rgb[i]] += pixels[i];
        if (interior[i] != 0)
            interior_counts[layer_rgb[i]] += interior[i];
    }
    uint64_t total = 0;
    for (const auto& [rgb, count] : all_counts) total += count;
    // An ink must cover 1% of the picture and a flat colour 1/20000 of it, each at least four
    // pixels, so that specks and noise never claim a palette entry.
    const double stroke_threshold = std::max(0.01 * double(total), 4.0);
    // Example: 1,000,000 visible pixels give an ink threshold of 10,000 and a flat-colour
    // threshold of 50.
    const uint64_t area_threshold = std::max<uint64_t>(total / 20000, 4);

    std::vector<Rgb> chosen;
    for (const Group& g : grouped(interior_counts)) {
        if (chosen.size() >= max_colors)
            break;
        if (g.weight >= area_threshold)
            chosen.push_back(g.rgb);
    }
    // When no interior group is heavy enough, the most common visible colour is taken alone; with
    // no visible pixels at all, nothing is chosen.
    if (chosen.empty() && !all_counts.empty()) {
        auto most = all_counts.begin();
        for (auto it = all_counts.begin(); it != all_counts.end(); ++it)
            if (it->second >= most->second)
                most = it;  // ties: the larger colour, met later
        chosen.push_back(most->first);
    }
    const std::vector<Peak> peaks = histogram_peaks(all_counts);
    // Inks are only sought while room is left and there is a histogram peak to match them against.
    if (chosen.size() < max_colors && !peaks.empty())
        add_inks(canvas, layer_rgb, layer_lab, peaks, stroke_threshold, max_colors, chosen);

    std::vector<Color> out;
    out.reserve(chosen.size());
    // Every chosen colour is opaque, so FixedPalette also sets every layer's alpha to 255.
    for (const Rgb& c : chosen) out.push_back(Color{c[0], c[1], c[2], 255});
    return out;
}

void AutoQuantize::fit(Segmentation& seg) const {
    // The palette is derived from the segmentation as it stands before any recolouring.
    FixedPalette(palette(max_colors_, seg)).fit(seg);
}

}  // namespace qv::tracer
