/*
 * Builds a colour palette by median cut and maps colours onto it. medianCutPalette sorts the
 * pixels and merges equal values into counted colours. It then keeps splitting the box with the
 * widest single-channel range at the pixel-weighted median of that channel. Each final box
 * contributes its count-weighted mean colour. NearestColour::indexOf finds the entry at the
 * smallest squared RGB distance by linear search and remembers the answer for each packed colour.
 */
#include "base/imaging/gif_palette.h"

#include <algorithm>

namespace qv::imaging_detail {

namespace {

// Channel 0 is bits 16–23 (red), 1 is bits 8–15, 2 is bits 0–7; for 0x123456 with c = 1 the shift
// is 8, giving 0x34.
int channel(std::uint32_t rgb, int c) {
    return static_cast<int>((rgb >> (16 - 8 * c)) & 0xff);
}

struct CountedColour {
    std::uint32_t rgb;
    std::uint64_t count;
};

// A half-open range [begin, end) of the counted colours; the boxes always partition the whole
// vector between them.
struct Box {
    std::size_t begin;
    std::size_t end;
    // With duplicates merged, span 0 means the box holds exactly one colour.
    int widestChannel = 0;
    int span = 0;
};

Box measure(const std::vector<CountedColour>& colours, std::size_t begin, std::size_t end) {
    Box box{begin, end};
    for (int c = 0; c < 3; ++c) {
        int lo = 255;
        int hi = 0;
        for (std::size_t i = begin; i < end; ++i) {
            lo = std::min(lo, channel(colours[i].rgb, c));
            hi = std::max(hi, channel(colours[i].rgb, c));
        }
        // The strict comparison keeps the lower channel on ties, so red wins over green when both
        // ranges are equal.
        if (hi - lo > box.span)
            box.span = hi - lo, box.widestChannel = c;
    }
    return box;
}

PaletteColour meanOf(const std::vector<CountedColour>& colours, const Box& box) {
    std::uint64_t sums[3] = {0, 0, 0};
    std::uint64_t total = 0;
    for (std::size_t i = box.begin; i < box.end; ++i) {
        for (int c = 0; c < 3; ++c)
            sums[c] += colours[i].count * static_cast<std::uint64_t>(channel(colours[i].rgb, c));
        total += colours[i].count;
    }
    PaletteColour out{};
    // Adding total / 2 rounds to nearest: counts 1 and 2 at values 10 and 20 give (50 + 1) / 3 =
    // 17. Total is nonzero because every box is non-empty.
    for (int c = 0; c < 3; ++c) out[c] = static_cast<std::uint8_t>((sums[c] + total / 2) / total);
    return out;
}

}  // namespace

std::vector<PaletteColour> medianCutPalette(std::vector<std::uint32_t> pixels, int maxColours) {
    // Sorting makes equal values adjacent, so the single pass below can count them.
    std::sort(pixels.begin(), pixels.end());
    std::vector<CountedColour> colours;
    for (std::uint32_t rgb : pixels) {
        if (colours.empty() || colours.back().rgb != rgb) {
            colours.push_back({rgb, 1});
        } else {
            ++colours.back().count;
        }
    }
    if (colours.empty())
        return {};

    std::vector<Box> boxes = {measure(colours, 0, colours.size())};
    // Starts from one box, so maxColours of 1 or less yields the single mean colour.
    while (static_cast<int>(boxes.size()) < maxColours) {
        // The box spanning the widest range is cut; that bounds the worst colour error.
        auto widest = std::max_element(boxes.begin(), boxes.end(),
                                       [](const Box& a, const Box& b) { return a.span < b.span; });
        // When even the widest box has span 0, every box is one exact colour and no cut can help.
        if (widest->span == 0)
            break;
        // Copied because *widest is overwritten before the upper half is measured with the
        // original end.
        const Box box = *widest;
        const int c = box.widestChannel;
        // Only this box's range is reordered; comparing the full value on channel ties keeps the
        // order deterministic.
        std::sort(colours.begin() + static_cast<std::ptrdiff_t>(box.begin),
                  colours.begin() + static_cast<std::ptrdiff_t>(box.end),
                  [c](const CountedColour& a, const CountedColour& b) {
                      const int ca = channel(a.rgb, c);
                      const int cb = channel(b.rgb, c);
                      return ca != cb ? ca < cb : a.rgb < b.rgb;
                  });
        std::uint64_t total = 0;
        for (std::size_t i = box.begin; i < box.end; ++i) total += colours[i].count;
        std::uint64_t running = 0;
        std::size_t split = box.begin;
        // Collects colours while the running weight stays at or below half; counts 5, 1, 1 (half
        // 3) stop at once with split still at begin.
        while (split < box.end - 1 && running + colours[split].count <= total / 2)
            running += colours[split++].count;
        // Forces both halves non-empty; in the 5, 1, 1 example split becomes begin + 1. The box
        // has at least two colours because its span is nonzero.
        split = std::clamp(split, box.begin + 1, box.end - 1);
        *widest = measure(colours, box.begin, split);
        boxes.push_back(measure(colours, split, box.end));
    }

    std::vector<PaletteColour> palette;
    for (const Box& box : boxes) palette.push_back(meanOf(colours, box));
    return palette;
}

std::uint8_t NearestColour::indexOf(std::uint32_t rgb) {
    if (const auto cached = cache_.find(rgb); cached != cache_.end())
        return cached->second;
    int best = 0;
    // Above the largest possible distance, 3 × 255² = 195075. An empty palette leaves best at 0.
    int bestDistance = 1 << 30;
    for (std::size_t i = 0; i < palette_.size(); ++i) {
        int distance = 0;
        for (int c = 0; c < 3; ++c) {
            const int d = channel(rgb, c) - palette_[i][c];
            distance += d * d;
        }
        // Strict < keeps the lowest index among equally near entries.
        if (distance < bestDistance)
            bestDistance = distance, best = static_cast<int>(i);
    }
    // Keyed by the whole packed value, so every distinct input colour is searched only once.
    cache_.emplace(rgb, static_cast<std::uint8_t>(best));
    return static_cast<std::uint8_t>(best);
}

}  // namespace qv::imaging_detail
