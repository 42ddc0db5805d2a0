/*
 * Both the signed area and the orientation come from one shoelace sum over the ring.
 * set_orientation reverses the point order when the sign disagrees, and the remaining methods
 * render the points as text.
 */
#include "clustering/polypartition/polygon.h"

#include <algorithm>
#include <cmath>

namespace qv::clustering::polypartition {

namespace {
double shoelace(const std::vector<PointF64>& p) {
    double sum = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const PointF64& a = p[i];
        // The modulo closes the ring: for the square (0,0), (1,0), (1,1), (0,1) the sum is 2, the
        // area 1 and the orientation +1.
        const PointF64& b = p[(i + 1) % p.size()];
        sum += a.x * b.y - a.y * b.x;
    }
    return sum;
}
}  // namespace

double signed_area(const Polygon& polygon) {
    return shoelace(polygon.points) / 2;
}

int Polygon::orientation() const {
    return std::signbit(shoelace(points)) ? -1 : 1;
}

void Polygon::set_orientation(int wanted) {
    // With fewer than two points a reversal would change nothing.
    if (points.size() >= 2 && orientation() != wanted)
        invert();
}

void Polygon::invert() {
    std::reverse(points.begin(), points.end());
}

std::string Polygon::dump(bool exact) const {
    std::string text = std::to_string(points.size()) + "\n" + (hole ? "1" : "0");
    for (const PointF64& p : points) {
        if (exact) {
            text += "\n" + number_format(p.x, std::nullopt) + " " + number_format(p.y, std::nullopt);
        } else {
            // The int32_t cast truncates toward zero, so -1.7 prints as -1.
            text += "\n" + std::to_string(int32_t(p.x)) + " " + std::to_string(int32_t(p.y));
        }
    }
    return text;
}

std::string Polygon::debug_text() const {
    std::string text = std::string("<") + (hole ? "HOLE" : "SOLID");
    for (const PointF64& p : points) {
        text += ", (" + number_format(p.x, std::nullopt) + ", " + number_format(p.y, std::nullopt) + ")";
    }
    return text + ">\n";
}

}  // namespace qv::clustering::polypartition
