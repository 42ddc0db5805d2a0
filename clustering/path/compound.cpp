/*
 * Applies a path operation to each element of a CompoundPath and collects the results in a new
 * compound path, keeping the original order.
 */
#include "clustering/path/compound.h"

#include <iterator>

#include "clustering/failure.h"

namespace qv::clustering {

namespace {
constexpr size_t kCompoundSmoothIterations = 10;
}

void CompoundPath::append(CompoundPath&& other) {
    paths.insert(paths.end(), std::make_move_iterator(other.paths.begin()),
                 std::make_move_iterator(other.paths.end()));
    // The moved-from elements would otherwise stay in other; clearing leaves it empty.
    other.paths.clear();
}

void CompoundPath::remove_holes() {
    // Keeps only the first element, the outer boundary. An empty path stays empty.
    if (paths.size() > 1)
        paths.resize(1);
}

CompoundPath CompoundPath::reduce(double tolerance) const {
    CompoundPath out;
    for (const auto& element : paths) {
        if (const auto* p = std::get_if<PathI32>(&element)) {
            // Elements whose bounding box is below tolerance come back empty and are left out, so
            // the result can hold fewer paths.
            if (auto r = p->reduce(tolerance))
                out.add_path_i32(std::move(*r));
        } else if (const auto* q = std::get_if<PathF64>(&element)) {
            if (auto r = q->reduce(tolerance))
                out.add_path_f64(std::move(*r));
        } else {
            fail("unimplemented!()");
        }
    }
    return out;
}

CompoundPath CompoundPath::smooth(double corner_threshold, double outset_ratio, double segment_length) const {
    CompoundPath out;
    for (const auto& element : paths) {
        if (const auto* p = std::get_if<PathI32>(&element)) {
            // Both integer and float paths come out as float paths, each smoothed with at most
            // kCompoundSmoothIterations subdivision passes.
            out.add_path_f64(
                p->smooth(corner_threshold, outset_ratio, segment_length, kCompoundSmoothIterations));
        } else if (const auto* q = std::get_if<PathF64>(&element)) {
            out.add_path_f64(
                q->smooth(corner_threshold, outset_ratio, segment_length, kCompoundSmoothIterations));
        } else {
            fail("unimplemented!()");
        }
    }
    return out;
}

}  // namespace qv::clustering
