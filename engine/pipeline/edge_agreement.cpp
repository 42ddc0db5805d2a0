#include "engine/pipeline/edge_agreement.h"

#include <algorithm>
#include <array>
#include <limits>
#include <memory>
#include <vector>

#include "engine/pipeline/image_filters.h"

namespace qv::EdgeAgreement {
namespace {

constexpr float kMinEdgeMagnitude = 15.0f;
constexpr float kEdgeFloor = 25.0f;
constexpr float kEdgeShare = 0.18f;

// Gradient magnitude rows of one image, from a ring of the three luma rows around
// the current one; rows are asked for from the top down.
class MagnitudeRows {
public:
    MagnitudeRows(const LumaRows& luma, std::int64_t width, std::int64_t height)
        : luma_(luma), width_(width), height_(height), padded_(3 * (std::size_t(width) + 2)) {}

    // Writes the width magnitudes of row y.
    void row(std::int64_t y, float* out) {
        const float* top = paddedLuma(std::max<std::int64_t>(y - 1, 0));
        const float* mid = paddedLuma(y);
        const float* bottom = paddedLuma(std::min(y + 1, height_ - 1));
        ImageFilters::sobelMagnitudeRow(top, mid, bottom, width_, out);
    }

private:
    // Luma row y with its end values repeated once on either side, as the Sobel row reads it.
    const float* paddedLuma(std::int64_t y) {
        const std::size_t w = std::size_t(width_), slot = std::size_t(y) % 3;
        float* out = padded_.data() + slot * (w + 2);
        if (rowIn_[slot] != y) {
            luma_(y, out + 1);
            ImageFilters::repeatRowEnds(out + 1, w, 1, 1);
            rowIn_[slot] = y;
        }
        return out;
    }

    const LumaRows& luma_;
    std::int64_t width_, height_;
    std::vector<float> padded_;
    std::array<std::int64_t, 3> rowIn_{-1, -1, -1};
};

// Every pixel's gradient magnitude and the magnitude an edge needs, which is above
// every possible one when the image has no edges at all.
struct Magnitudes {
    std::unique_ptr<float[]> plane;  // left uninitialised: every value is written before it is read
    float threshold = 0;
};

Magnitudes magnitudes(const LumaRows& luma, std::int64_t width, std::int64_t height) {
    MagnitudeRows rows(luma, width, height);
    const std::size_t w = std::size_t(width);
    Magnitudes result{std::make_unique_for_overwrite<float[]>(w * std::size_t(height)), 0};
    float largest = 0;
    for (std::int64_t y = 0; y < height; ++y) {
        float* row = result.plane.get() + std::size_t(y) * w;
        rows.row(y, row);
        largest = std::max(largest, *std::max_element(row, row + w));
    }
    result.threshold = largest >= kMinEdgeMagnitude ? std::max(kEdgeShare * largest, kEdgeFloor)
                                                    : std::numeric_limits<float>::infinity();
    return result;
}

// Edge rows of one image, kept for the last three rows with one clear column on
// either side, so that a 3x3 neighbourhood reads no further than the row.
class EdgeRows {
public:
    EdgeRows(const LumaRows& luma, std::int64_t width, std::int64_t height)
        : magnitudes_(magnitudes(luma, width, height)), width_(std::size_t(width)), rows_(3 * (width_ + 2), 0) {}

    void make(std::int64_t y) {
        const float* magnitude = magnitudes_.plane.get() + std::size_t(y) * width_;
        std::uint8_t* out = slot(y) + 1;
        for (std::size_t x = 0; x < width_; ++x) out[x] = magnitude[x] >= magnitudes_.threshold;
    }

    // Row y, padded: index 0 and width + 1 are never edges.
    const std::uint8_t* padded(std::int64_t y) { return slot(y); }

private:
    std::uint8_t* slot(std::int64_t y) { return rows_.data() + (std::size_t(y) % 3) * (width_ + 2); }

    Magnitudes magnitudes_;
    std::size_t width_;
    std::vector<std::uint8_t> rows_;
};

struct Tally {
    std::int64_t edges = 0;  // edge pixels of the image
    std::int64_t hits = 0;   // of those, the ones with an edge of the other image within one pixel
};

// Adds row y of `edges` to `tally`, seen against rows y - 1 to y + 1 of `other`, border rows repeated.
void tallyRow(EdgeRows& edges, EdgeRows& other, std::int64_t y, std::int64_t height, std::size_t width,
              std::vector<std::uint8_t>& columns, Tally& tally) {
    const std::uint8_t* top = other.padded(std::max<std::int64_t>(y - 1, 0));
    const std::uint8_t* mid = other.padded(y);
    const std::uint8_t* bottom = other.padded(std::min(y + 1, height - 1));
    for (std::size_t x = 0; x < width + 2; ++x) columns[x] = top[x] | mid[x] | bottom[x];
    const std::uint8_t* row = edges.padded(y) + 1;
    std::int64_t count = 0, hits = 0;
    for (std::size_t x = 0; x < width; ++x) {
        count += row[x];
        hits += row[x] & (columns[x] | columns[x + 1] | columns[x + 2]);
    }
    tally.edges += count;
    tally.hits += hits;
}

}  // namespace

double measure(const LumaRows& lumaA, const LumaRows& lumaB, std::int64_t width, std::int64_t height) {
    EdgeRows a(lumaA, width, height), b(lumaB, width, height);
    const std::size_t w = std::size_t(width);
    std::vector<std::uint8_t> columns(w + 2);
    Tally ta, tb;
    a.make(0);
    b.make(0);
    for (std::int64_t y = 0; y < height; ++y) {
        if (y + 1 < height) {
            a.make(y + 1);
            b.make(y + 1);
        }
        tallyRow(a, b, y, height, w, columns, ta);
        tallyRow(b, a, y, height, w, columns, tb);
    }
    if (ta.edges == 0 && tb.edges == 0)
        return 1.0;
    if (ta.edges == 0 || tb.edges == 0)
        return 0.0;
    return std::clamp(double(ta.hits + tb.hits) / double(ta.edges + tb.edges), 0.0, 1.0);
}

}  // namespace qv::EdgeAgreement
