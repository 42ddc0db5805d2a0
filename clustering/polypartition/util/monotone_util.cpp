#include "clustering/polypartition/util/monotone_util.h"

#include <cmath>

namespace qv::clustering::polypartition {

namespace {
bool near(double a, double b) { return std::abs(a - b) <= ScanLineEdge::kTolerance; }
bool horizontal(const ScanLineEdge& e) { return near(e.p1.y, e.p2.y); }
}  // namespace

bool ScanLineEdge::same_position(const ScanLineEdge& other) const {
    return near(p1.x, other.p1.x) && near(p1.y, other.p1.y) && near(p2.x, other.p2.x) && near(p2.y, other.p2.y);
}

bool ScanLineEdge::is_left_of(const ScanLineEdge& lhs, const ScanLineEdge& rhs) {
    if (lhs.same_position(rhs)) return lhs.index < rhs.index;
    if (horizontal(rhs)) {
        if (horizontal(lhs)) return lhs.p1.y < rhs.p1.y;
    } else if (lhs.p1.y < rhs.p1.y || horizontal(lhs)) {
        const double side = (lhs.p1.y - rhs.p1.y) * (rhs.p2.x - rhs.p1.x) - (lhs.p1.x - rhs.p1.x) * (rhs.p2.y - rhs.p1.y);
        return std::signbit(side);
    }
    const double side = (rhs.p1.y - lhs.p1.y) * (lhs.p2.x - lhs.p1.x) - (rhs.p1.x - lhs.p1.x) * (lhs.p2.y - lhs.p1.y);
    return !std::signbit(side);
}

}  // namespace qv::clustering::polypartition
