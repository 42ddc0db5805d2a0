/*
 * Keeps the sweep-line status of the monotone partition and splits vertex rings along diagonals.
 * EdgeVec holds edges sorted by ScanLineEdge::is_left_of and finds positions by binary search. It
 * treats edges whose end points match within the tolerance as equal. add_diagonal edits the linked
 * MonotoneVertex ring in place.
 */
#include "clustering/polypartition/util/monotone_util.h"

#include <cmath>

namespace qv::clustering::polypartition {

namespace {
bool near(double a, double b) {
    return std::abs(a - b) <= ScanLineEdge::kTolerance;
}
bool horizontal(const ScanLineEdge& e) {
    return near(e.p1.y, e.p2.y);
}
}  // namespace

bool ScanLineEdge::same_position(const ScanLineEdge& other) const {
    return near(p1.x, other.p1.x) && near(p1.y, other.p1.y) && near(p2.x, other.p2.x) &&
           near(p2.y, other.p2.y);
}

// The order of two edges comes from the side of one edge's line on which the other edge's first
// point lies. Which edge gives the line depends on which first point is higher and on whether the
// edges are horizontal.
bool ScanLineEdge::is_left_of(const ScanLineEdge& lhs, const ScanLineEdge& rhs) {
    if (lhs.same_position(rhs))
        return lhs.index < rhs.index;
    // Two horizontal edges are ordered by height alone. A non-horizontal lhs against a horizontal
    // rhs falls through to the test against lhs's line.
    if (horizontal(rhs)) {
        if (horizontal(lhs))
            return lhs.p1.y < rhs.p1.y;
    } else if (lhs.p1.y < rhs.p1.y || horizontal(lhs)) {
        const double side =
            (lhs.p1.y - rhs.p1.y) * (rhs.p2.x - rhs.p1.x) - (lhs.p1.x - rhs.p1.x) * (rhs.p2.y - rhs.p1.y);
        return std::signbit(side);
    }
    const double side =
        (rhs.p1.y - lhs.p1.y) * (lhs.p2.x - lhs.p1.x) - (rhs.p1.x - lhs.p1.x) * (lhs.p2.y - lhs.p1.y);
    return !std::signbit(side);
}

EdgeVec::Position EdgeVec::find(const ScanLineEdge& edge) const {
    // The binary search is only valid while edges_ stays sorted by is_left_of; insert keeps it
    // sorted by placing each edge at the index found here.
    size_t lo = 0, hi = edges_.size();
    while (lo < hi) {
        const size_t mid = lo + (hi - lo) / 2;
        if (edges_[mid].same_position(edge))
            return {mid, true};
        if (ScanLineEdge::is_left_of(edges_[mid], edge)) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    // When nothing is found, lo is the index at which the edge would keep the order.
    return {lo, false};
}

size_t EdgeVec::lower_bound(const ScanLineEdge& edge) const {
    return find(edge).index;
}

std::optional<size_t> EdgeVec::insert(const ScanLineEdge& edge) {
    const Position at = find(edge);
    if (at.found)
        return std::nullopt;
    edges_.insert(edges_.begin() + ptrdiff_t(at.index), edge);
    return at.index;
}

void EdgeVec::remove(const ScanLineEdge& edge) {
    const Position at = find(edge);
    if (at.found)
        edges_.erase(edges_.begin() + ptrdiff_t(at.index));
}

std::optional<ScanLineEdge> EdgeVec::get(size_t index) const {
    if (index >= edges_.size())
        return std::nullopt;
    return edges_[index];
}

void add_diagonal(std::vector<MonotoneVertex>& vertices, size_t index1, size_t index2) {
    // The copies take the next two free indices, so existing indices stay valid. Example: ring
    // index1 -> b ... index2 -> c ... becomes index1 -> copy2 -> c ... and index2 -> copy1 -> b
    // ..., two separate rings.
    const size_t copy1 = vertices.size(), copy2 = vertices.size() + 1;
    vertices.push_back({vertices[index1].point, 0, vertices[index1].next});
    vertices.push_back({vertices[index2].point, 0, vertices[index2].next});
    // The old successors are relinked to the copies before the next fields of index1 and index2
    // are overwritten below; doing it afterwards would lose them.
    vertices[vertices[index2].next].previous = copy2;
    vertices[vertices[index1].next].previous = copy1;
    vertices[index1].next = copy2;
    vertices[copy2].previous = index1;
    vertices[index2].next = copy1;
    vertices[copy1].previous = index2;
}

}  // namespace qv::clustering::polypartition
