/*
 * Maps integer points from one bounding rectangle onto another by scaling their offsets from the
 * source's top-left corner. Division is checked and stops on a zero divisor or on INT32_MIN / -1.
 */
#include "clustering/transform.h"

#include <limits>

#include "clustering/failure.h"

namespace qv::clustering {

namespace {
int32_t divide(int32_t a, int32_t b) {
    if (b == 0)
        fail("attempt to divide by zero");
    if (a == std::numeric_limits<int32_t>::min() && b == -1)
        fail("attempt to divide with overflow");
    return a / b;
}
}  // namespace

PointI32 RectangularTransform::transform(PointI32 p) const {
    const bool source_has_extent = from.width() != 0 || from.height() != 0;
    // When the source has neither width nor height, or the target is empty, the point passes
    // through unchanged.
    if (!source_has_extent || to.is_empty())
        return p;
    // Multiplying before dividing keeps precision, for example from (0,0)-(10,10) to
    // (0,0)-(20,20): x=5 gives 20*5/10 = 10. The quotient truncates toward zero.
    return {to.left + divide(to.width() * (p.x - from.left), from.width()),
            to.top + divide(to.height() * (p.y - from.top), from.height())};
}

BoundingRect RectangularTransform::transform_rect(const BoundingRect& rect) const {
    const PointI32 a = transform({rect.left, rect.top});
    const PointI32 b = transform({rect.right, rect.bottom});
    return {a.x, a.y, b.x, b.y};
}

}  // namespace qv::clustering
