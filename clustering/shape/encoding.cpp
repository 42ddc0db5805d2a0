#include "clustering/shape/encoding.h"

namespace qv::clustering {

std::vector<PointI32> centre_spiral_order(size_t side) {
    const size_t count = side * side;
    std::vector<PointI32> cells;
    cells.reserve(count);
    if (side == 1) {
        cells.push_back({0, 0});
        return cells;
    }
    static constexpr PointI32 kSteps[4] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
    PointI32 at{int32_t(side / 2) - 1, int32_t(side / 2) - 1};
    for (size_t run = 1, turn = 0; cells.size() < count; ++turn) {
        for (size_t k = 0; k < run && cells.size() < count; ++k) {
            cells.push_back(at);
            at += kSteps[turn % 4];
        }
        if (turn % 2 == 1) ++run;
    }
    return cells;
}

}  // namespace qv::clustering
