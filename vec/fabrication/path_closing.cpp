/*
 * One walk over the path both counts and closes open subpaths. A counting walk passes a null
 * output; a closing walk copies every element and inserts a Close where a subpath that drew
 * something ends unclosed. Elements before the first Move never count as a subpath.
 */
#include "vec/fabrication/path_closing.h"

#include <cmath>

namespace qv::fabrication {
namespace {

// One walk serves both operations; `out` is null when only counting.
std::size_t walk_subpaths(const FabPath& path, FabPath* out) {
    Point start, current;
    std::size_t drawing = 0, open = 0;
    bool closed = false, moved = false;
    // Runs at each Move and at the end. An explicitly closed subpath never counts as open, however
    // wide its gap.
    auto finish = [&] {
        if (!moved || drawing == 0 || closed) return;
        if (out) out->push_back(Close{});
        if (std::hypot(current.x - start.x, current.y - start.y) > 0.01) ++open;
    };
    for (const auto& element : path) {
        if (const auto* m = std::get_if<Move>(&element)) {
            finish();
            if (out) out->push_back(element);
            start = current = m->p;
            drawing = 0;
            closed = false;
            moved = true;
        } else if (std::holds_alternative<Close>(element)) {
            // A Close is kept only once, and only after drawing; `closed` is set even when the
            // Close is dropped.
            if (drawing > 0 && !closed && out) out->push_back(element);
            closed = true;
        } else {
            if (out) out->push_back(element);
            ++drawing;
            current = *element_end(element);
        }
    }
    finish();
    return open;
}

}  // namespace

ClosedPath geometry_close_open_paths(const FabPath& path) {
    ClosedPath result;
    result.path.reserve(path.size() + 1);
    result.open_count = walk_subpaths(path, &result.path);
    return result;
}

std::size_t geometry_count_open_paths(const FabPath& path) { return walk_subpaths(path, nullptr); }

}  // namespace qv::fabrication
