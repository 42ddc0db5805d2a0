#pragma once

#include <cstddef>

#include "vec/fabrication/shape_model.h"

namespace qv::fabrication {

struct ClosedPath {
    FabPath path;
    std::size_t open_count = 0;  // subpaths that were open with a gap above 0.01
};

// Closes every open subpath; drops closes that follow a move or another close.
ClosedPath geometry_close_open_paths(const FabPath& path);
std::size_t geometry_count_open_paths(const FabPath& path);

}  // namespace qv::fabrication
