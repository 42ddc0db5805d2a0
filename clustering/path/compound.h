#pragma once

#include <variant>
#include <vector>

#include "clustering/path/paths.h"
#include "clustering/path/spline.h"

namespace qv::clustering {

// Alternatives in tag order: PathI32 (0), PathF64 (1), Spline (2).
using CompoundPathElement = std::variant<PathI32, PathF64, Spline>;

// By convention the first element is an outer boundary and the rest are its holes.
struct CompoundPath {
    std::vector<CompoundPathElement> paths;

    void add_path_i32(PathI32 path) { paths.emplace_back(std::move(path)); }
    void add_path_f64(PathF64 path) { paths.emplace_back(std::move(path)); }
    void add_spline(Spline spline) { paths.emplace_back(std::move(spline)); }
    void append(CompoundPath&& other);
    void remove_holes();

    CompoundPath reduce(double tolerance) const;
    CompoundPath smooth(double corner_threshold, double outset_ratio, double segment_length) const;

    friend bool operator==(const CompoundPath&, const CompoundPath&) = default;
};

}  // namespace qv::clustering
