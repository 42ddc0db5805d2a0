/*
 * Answers two questions about path elements through compile-time member checks on the variant's
 * alternatives: where an element ends, and how many elements of a path move or draw.
 */
#include "vec/fabrication/shape_model.h"

namespace qv::fabrication {

std::optional<Point> element_end(const PathElement& element) {
    return std::visit(
        [](const auto& e) -> std::optional<Point> {
            // Move, Line, Quad and Cubic all have `p`, so every element but Close yields an end
            // point.
            if constexpr (requires { e.p; })
                return e.p;
            else
                return std::nullopt;
        },
        element);
}

std::size_t geometry_path_node_count(const FabPath& path) {
    std::size_t count = 0;
    for (const auto& e : path)
        if (!std::holds_alternative<Close>(e)) ++count;
    return count;
}

}  // namespace qv::fabrication
