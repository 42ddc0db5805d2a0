#pragma once

#include <string>
#include <variant>
#include <vector>

#include "clustering/point.h"

namespace qv::clustering::polypartition {

// The partitioner's operations report failures as values carrying a fixed message.
struct PartitionError {
    std::string message;
    friend bool operator==(const PartitionError&, const PartitionError&) = default;
};

template <typename T>
using PartitionResult = std::variant<T, PartitionError>;

// A simple polygon; the closing edge from the last point to the first is implied.
// Outer polygons run with orientation +1, holes with -1.
struct Polygon {
    std::vector<PointF64> points;
    bool hole = false;

    static Polygon triangle(PointF64 a, PointF64 b, PointF64 c) { return {{a, b, c}, false}; }

    // +1 when the shoelace sum has its sign bit clear (an empty polygon counts as +1).
    int orientation() const;
    void set_orientation(int orientation);
    void invert();
    // Count, hole flag, then one "x y" line per point: shortest round-trip decimals with
    // `exact`, coordinates truncated to integers without.
    std::string dump(bool exact) const;
    // "<SOLID, (x, y), ...>" or "<HOLE, ...>" and a line feed.
    std::string debug_text() const;

    friend bool operator==(const Polygon&, const Polygon&) = default;
};

// Triangulates each polygon with `triangulate` and joins the triangles in order; the first
// failure ends the whole run.
template <typename Triangulate>
PartitionResult<std::vector<Polygon>> triangulate_each(const std::vector<Polygon>& polygons,
                                                       Triangulate triangulate) {
    std::vector<Polygon> all;
    for (const Polygon& polygon : polygons) {
        PartitionResult<std::vector<Polygon>> result = triangulate(polygon);
        if (auto* error = std::get_if<PartitionError>(&result))
            return *error;
        auto& triangles = std::get<std::vector<Polygon>>(result);
        all.insert(all.end(), triangles.begin(), triangles.end());
    }
    return all;
}

// Signed area (shoelace / 2).
double signed_area(const Polygon& polygon);

}  // namespace qv::clustering::polypartition
