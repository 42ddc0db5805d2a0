#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "clustering/point.h"
#include "tracer/ir/region.h"

namespace qv::tracer {

using clustering::PointI32;

enum class LatticeDirection : uint8_t { Up = 0, Right = 1, Down = 2, Left = 3 };

inline LatticeDirection reverse(LatticeDirection d) {
    return LatticeDirection(uint8_t(d) ^ 2);
}
inline LatticeDirection turn_right(LatticeDirection d) {
    return LatticeDirection((uint8_t(d) + 1) % 4);
}
inline LatticeDirection turn_left(LatticeDirection d) {
    return LatticeDirection((uint8_t(d) + 3) % 4);
}
PointI32 step_of(LatticeDirection d);

// One region label per pixel (-1: no region); label i has colour `colors[i]`.
struct LabelMap {
    std::vector<int32_t> labels;
    std::vector<Color> colors;
    uint32_t width = 0;
    uint32_t height = 0;

    // Later layers paint over earlier ones; pixels outside the image are skipped.
    static LabelMap from_segmentation(const Segmentation& seg);
    // Joins neighbouring regions whose mean colours differ by at most `threshold`
    // (sum of channel differences), closest pairs first; relabels in order of appearance.
    void merge_similar(int32_t threshold);
    // -1 outside the image.
    int32_t at(int64_t x, int64_t y) const;
};

struct SegRef {
    uint32_t segment = 0;
    bool forward = true;
    friend bool operator==(const SegRef&, const SegRef&) = default;
};

// A lattice point where three or four regions meet. Slot d holds the segment that
// leaves in direction d when walked as the SegRef says.
struct Node {
    std::array<std::optional<SegRef>, 4> slots;
    int32_t x = 0;
    int32_t y = 0;
};

// A maximal run of boundary edges between two nodes, or a ring without nodes.
struct Segment {
    std::vector<PointI32> points;
    std::optional<uint32_t> start;
    std::optional<uint32_t> end;
    int32_t left = -1;
    int32_t right = -1;
    LatticeDirection start_dir = LatticeDirection::Up;
    LatticeDirection end_dir = LatticeDirection::Up;
};

// Every boundary edge of a label map lies in exactly one segment.
struct BoundaryGraph {
    std::vector<Node> nodes;
    std::vector<Segment> segments;

    static BoundaryGraph extract(const LabelMap& map);
};

// Bit d set when a boundary edge leaves the lattice point (x, y) in direction d.
uint8_t lattice_edge_mask(const LabelMap& map, int32_t x, int32_t y);

// The pixel on the left of a unit step from (x, y) in direction d.
PointI32 left_pixel(int32_t x, int32_t y, LatticeDirection d);

}  // namespace qv::tracer
