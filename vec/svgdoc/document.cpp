/*
 * Computes axis-aligned bounding boxes over the document tree. boundsOf composes each group's
 * transform onto the one passed in and recurses, so every leaf is measured in the caller's
 * coordinates. unite folds the results together, where nullopt means no extent yet.
 */
#include "vec/svgdoc/document.h"

#include <algorithm>

namespace qv::svgdoc {

namespace {

// Nullopt is the neutral value: {0,0,10,10} united with {5,5,10,10} gives {0,0,15,15}.
std::optional<Rect> unite(std::optional<Rect> a, std::optional<Rect> b) {
    if (!a) return b;
    if (!b) return a;
    const double x = std::min(a->x, b->x), y = std::min(a->y, b->y);
    return Rect{x, y, std::max(a->right(), b->right()) - x, std::max(a->bottom(), b->bottom()) - y};
}

// Transforms the four corners rather than the box, so a rotated image yields the box around its
// rotated corners.
std::optional<Rect> transformedRect(const Rect& r, const Transform& t) {
    PathData box;
    box.moveTo({r.x, r.y});
    box.lineTo({r.right(), r.y});
    box.lineTo({r.right(), r.bottom()});
    box.lineTo({r.x, r.bottom()});
    return box.transformed(t).bounds();
}

}  // namespace

std::optional<Rect> boundsOf(const Node& node, const Transform& toParent) {
    if (const auto* path = std::get_if<PathNode>(&node.content)) {
        return path->data.transformed(toParent).bounds();
    }
    if (const auto* image = std::get_if<ImageNode>(&node.content)) {
        // Only the clip is drawn when it is set, so it is measured instead of the whole bitmap.
        return transformedRect(image->clip.value_or(image->drawRect), toParent);
    }
    const auto& group = std::get<Group>(node.content);
    const Transform inner = toParent * group.transform;
    std::optional<Rect> result;
    for (const auto& child : group.children) result = unite(result, boundsOf(child, inner));
    return result;
}

std::optional<Rect> contentBounds(const Group& group) {
    std::optional<Rect> result;
    // Children are measured in the group's own space, without its transform.
    for (const auto& child : group.children) result = unite(result, boundsOf(child));
    return result;
}

}  // namespace qv::svgdoc
