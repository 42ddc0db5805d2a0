#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "clustering/point.h"

namespace qv::clustering::polypartition {

// An edge crossing the sweep line of the monotone partition.
struct ScanLineEdge {
    static constexpr double kTolerance = 1e-7;

    PointF64 p1;
    PointF64 p2;
    uint64_t index = 0;  // the edge's first vertex

    // The sweep-line order: the left edge is the smaller one. Edges with equal end points
    // are ordered by index.
    static bool is_left_of(const ScanLineEdge& lhs, const ScanLineEdge& rhs);

    // All four coordinates within the tolerance.
    bool same_position(const ScanLineEdge& other) const;
};

// The sweep's status: the edges crossing the sweep line, kept in sweep order.
class EdgeVec {
  public:
    struct Position {
        size_t index = 0;
        bool found = false;  // an equal edge sits at `index`
    };

    Position find(const ScanLineEdge& edge) const;
    size_t lower_bound(const ScanLineEdge& edge) const;
    // Nothing is inserted when an equal edge is present.
    std::optional<size_t> insert(const ScanLineEdge& edge);
    void remove(const ScanLineEdge& edge);
    std::optional<ScanLineEdge> get(size_t index) const;
    size_t size() const { return edges_.size(); }

  private:
    std::vector<ScanLineEdge> edges_;
};

// A vertex of the ring structure the monotone partition cuts with diagonals.
struct MonotoneVertex {
    PointF64 point;
    size_t previous = 0;
    size_t next = 0;
};

// Splits a ring along the diagonal index1-index2: appends a copy of each end (copy of
// index1 first) and relinks so each side of the diagonal forms its own ring. The copies
// take over the outgoing edges of the vertices they copy.
void add_diagonal(std::vector<MonotoneVertex>& vertices, size_t index1, size_t index2);

}  // namespace qv::clustering::polypartition
