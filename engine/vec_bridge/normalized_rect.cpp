/*
 * Clamps, validates and grows normalized rectangles, and reads and writes them through the record
 * codec.
 */
#include "engine/vec_bridge/normalized_rect.h"

#include <algorithm>
#include <cmath>
#include "base/json/record_codec.h"
#include "base/json/record_families.h"

namespace qv {
namespace {

// Limits `value` to low..high; a NaN takes the low end.
double limit(double value, double low, double high) {
    if (std::isnan(value))
        return low;
    return std::clamp(value, low, high);
}

}  // namespace

NormalizedRect NormalizedRect::clamped() const {
    const double left = limit(x, 0.0, 1.0);
    const double top = limit(y, 0.0, 1.0);
    // The right edge is limited from below by left, so a rectangle wholly left of the canvas gets
    // width 0; example: x -0.3, width 0.5 gives left 0, right 0.2, width 0.2.
    const double right = limit(x + std::max(width, 0.0), left, 1.0);
    const double bottom = limit(y + std::max(height, 0.0), top, 1.0);
    return {left, top, right - left, bottom - top};
}

bool NormalizedRect::isValidRegion() const {
    const NormalizedRect c = clamped();
    // The test is strict, so a clamped side of exactly 0.001 is not a valid region.
    return c.width > 0.001 && c.height > 0.001;
}

NormalizedRect NormalizedRect::expanded(double margin) const {
    const NormalizedRect c = clamped();
    const double left = std::max(c.x - margin, 0.0);
    const double top = std::max(c.y - margin, 0.0);
    return {left, top, std::min(c.x + c.width + margin, 1.0) - left,
            std::min(c.y + c.height + margin, 1.0) - top};
}

void to_json(nlohmann::json& json, const NormalizedRect& rect) {
    RecordJSON::write(json, rect);
}

void from_json(const nlohmann::json& json, NormalizedRect& rect) {
    RecordJSON::read(json, rect, libraryRecords());
}

}  // namespace qv
