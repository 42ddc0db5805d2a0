/*
 * Triangulates polygons in two stages. monotone_partition sweeps the vertices of all rings
 * together from highest y to lowest and classifies each by its neighbours. It keeps the edges
 * crossing the sweep line, each with a helper vertex, and records diagonals that cut_along uses to
 * split the rings into y-monotone pieces. triangulate_mono merges a piece's two chains in sweep
 * order and fans triangles off a stack.
 */
#include "clustering/polypartition/triangulation/monotone.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "clustering/polypartition/util/general_util.h"
#include "clustering/polypartition/util/monotone_util.h"

namespace qv::clustering::polypartition {

namespace {

// Example: (2, 1.00000001) is above (1, 1) because the y values count as equal and the larger x
// wins.
constexpr double kTolerance = 1e-7;

// Sweep order: higher y first, then higher x; y values within the tolerance are equal.
bool above(PointF64 a, PointF64 b) {
    if (std::abs(a.y - b.y) > kTolerance)
        return a.y > b.y;
    return a.x > b.x;
}
bool below(PointF64 a, PointF64 b) {
    return above(b, a);
}

enum class VertexType { Start, End, Split, Merge, Regular };

// The z part of (a - o) x (b - o); positive when b lies left of the ray from o through a in y-up
// axes.
double cross(PointF64 o, PointF64 a, PointF64 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

struct Sweep {
    std::vector<MonotoneVertex> ring;  // the input vertices, never changed by the sweep
    std::vector<VertexType> type;
    std::vector<size_t> helper;  // per edge (keyed by its first vertex)
    EdgeVec status;
    std::vector<std::pair<size_t, size_t>> diagonals;

    ScanLineEdge edge(size_t v) const { return {ring[v].point, ring[ring[v].next].point, v}; }

    void insert(size_t v) {
        status.insert(edge(v));
        // A new edge starts with its first vertex as helper; every insert happens where that
        // vertex is the edge's upper end.
        helper[v] = v;
    }
    void remove(size_t v) { status.remove(edge(v)); }
    void connect_if_merge(size_t v, size_t e) {
        if (type[helper[e]] == VertexType::Merge)
            diagonals.push_back({v, helper[e]});
    }
    // The edge directly left of v on the sweep line.
    std::optional<size_t> left_of(size_t v) const {
        // A degenerate edge at v's point finds where v would sit in the status order; the edge
        // just before that position is the one to its left, and there is none when v would come
        // first.
        const size_t at = status.lower_bound({ring[v].point, ring[v].point, v});
        if (at == 0)
            return std::nullopt;
        return size_t(status.get(at - 1)->index);
    }
};

// Cuts the rings along the diagonals; each diagonal is attached to the copies of its end
// points whose interior angle contains it.
std::vector<Polygon> cut_along(std::vector<MonotoneVertex> vertices,
                               const std::vector<std::pair<size_t, size_t>>& diagonals) {
    // copies[v] lists every vertex standing for original v once diagonals have split the rings;
    // add_diagonal leaves the new copies of its two ends as the last two vertices, which the
    // push_backs below rely on.
    std::vector<std::vector<size_t>> copies(vertices.size());
    for (size_t v = 0; v < vertices.size(); ++v) copies[v] = {v};
    // Once v has been split, only the copy whose corner contains the other end borders the region
    // the diagonal crosses; the first copy is the fallback.
    const auto pick = [&](size_t original, PointF64 toward) {
        for (const size_t c : copies[original]) {
            const MonotoneVertex& m = vertices[c];
            if (general_util::in_cone(vertices[m.previous].point, m.point, vertices[m.next].point, toward))
                return c;
        }
        return copies[original].front();
    };
    for (const auto& [a, b] : diagonals) {
        const size_t ia = pick(a, vertices[b].point), ib = pick(b, vertices[a].point);
        add_diagonal(vertices, ia, ib);
        copies[a].push_back(vertices.size() - 2);
        copies[b].push_back(vertices.size() - 1);
    }
    std::vector<Polygon> pieces;
    std::vector<bool> visited(vertices.size(), false);
    // Each unvisited vertex starts a new cycle along next, and each cycle becomes one piece.
    for (size_t start = 0; start < vertices.size(); ++start) {
        if (visited[start])
            continue;
        Polygon piece;
        for (size_t v = start; !visited[v]; v = vertices[v].next) {
            visited[v] = true;
            piece.points.push_back(vertices[v].point);
        }
        pieces.push_back(std::move(piece));
    }
    return pieces;
}

}  // namespace

PartitionResult<std::vector<Polygon>> monotone_partition(const std::vector<Polygon>& polygons) {
    Sweep sweep;
    for (const Polygon& polygon : polygons) {
        const size_t n = polygon.points.size();
        if (n < 3)
            return PartitionError{"Some input polygon is invalid!"};
        const size_t base = sweep.ring.size();
        for (size_t k = 0; k < n; ++k) {
            // Neighbour indexes are offset by base so each polygon stays its own ring: after a
            // triangle, a four-point polygon has base 3, and its first vertex links back to 6 and
            // on to 4.
            sweep.ring.push_back({polygon.points[k], base + (k + n - 1) % n, base + (k + 1) % n});
        }
    }
    const size_t count = sweep.ring.size();
    std::vector<size_t> order(count);
    std::iota(order.begin(), order.end(), size_t(0));
    // Stable sort: vertices that compare equal keep their input order.
    std::stable_sort(order.begin(), order.end(),
                     [&](size_t a, size_t b) { return above(sweep.ring[a].point, sweep.ring[b].point); });

    sweep.type.resize(count);
    sweep.helper.assign(count, 0);
    for (size_t v = 0; v < count; ++v) {
        const PointF64 p = sweep.ring[sweep.ring[v].previous].point, at = sweep.ring[v].point,
                       n = sweep.ring[sweep.ring[v].next].point;
        const bool convex = general_util::is_convex(p, at, n);
        // Both neighbours below makes a start or split vertex, and both above an end or merge
        // vertex, depending on whether is_convex accepts the corner; one above and one below makes
        // a regular vertex.
        if (below(p, at) && below(n, at)) {
            sweep.type[v] = convex ? VertexType::Start : VertexType::Split;
        } else if (above(p, at) && above(n, at)) {
            sweep.type[v] = convex ? VertexType::End : VertexType::Merge;
        } else {
            sweep.type[v] = VertexType::Regular;
        }
    }

    const PartitionError no_left_edge{"edge_iter is the first in EdgeTree."};
    for (const size_t v : order) {
        const size_t previous = sweep.ring[v].previous;
        switch (sweep.type[v]) {
            case VertexType::Start:
                sweep.insert(v);
                break;
            case VertexType::End:
                // The edge ending at v is keyed by previous; it leaves the status here, after
                // joining any merge helper.
                sweep.connect_if_merge(v, previous);
                sweep.remove(previous);
                break;
            case VertexType::Split: {
                const auto left = sweep.left_of(v);
                if (!left)
                    return no_left_edge;
                // A split vertex always gets a diagonal to the helper of the edge on its left,
                // then becomes that helper.
                sweep.diagonals.push_back({v, sweep.helper[*left]});
                sweep.helper[*left] = v;
                sweep.insert(v);
                break;
            }
            case VertexType::Merge: {
                // A merge vertex ends the edge keyed by previous, then becomes the helper of the
                // edge to its left so that a vertex further down can be joined to it.
                sweep.connect_if_merge(v, previous);
                sweep.remove(previous);
                const auto left = sweep.left_of(v);
                if (!left)
                    return no_left_edge;
                sweep.connect_if_merge(v, *left);
                sweep.helper[*left] = v;
                break;
            }
            case VertexType::Regular:
                if (below(sweep.ring[sweep.ring[v].next].point, sweep.ring[v].point)) {
                    // Going down the left side: the interior lies to the right.
                    sweep.connect_if_merge(v, previous);
                    sweep.remove(previous);
                    sweep.insert(v);
                } else {
                    // Otherwise v inserts and removes nothing and only serves the edge to its
                    // left.
                    const auto left = sweep.left_of(v);
                    if (!left)
                        return no_left_edge;
                    sweep.connect_if_merge(v, *left);
                    sweep.helper[*left] = v;
                }
                break;
        }
    }
    return cut_along(sweep.ring, sweep.diagonals);
}

PartitionResult<std::vector<Polygon>> triangulate_mono(const Polygon& polygon) {
    const auto& p = polygon.points;
    const size_t n = p.size();
    if (n < 3)
        return PartitionError{"Input polygon is invalid."};
    if (n == 3)
        return std::vector<Polygon>{polygon};
    size_t top = 0, bottom = 0;
    for (size_t i = 1; i < n; ++i) {
        if (above(p[i], p[top]))
            top = i;
        if (below(p[i], p[bottom]))
            bottom = i;
    }
    const auto next = [n](size_t i) { return (i + 1) % n; };
    const auto prev = [n](size_t i) { return (i + n - 1) % n; };
    // Both chains from the top must descend all the way to the bottom.
    for (size_t i = top; i != bottom; i = next(i)) {
        // For the square (0,0), (1,0), (1,1), (0,1), top is index 2 and bottom index 0; next runs
        // 2, 3, 0 and prev runs 2, 1, 0, each strictly descending.
        if (!below(p[next(i)], p[i]))
            return PartitionError{"Input polygon is not monotone."};
    }
    for (size_t i = top; i != bottom; i = prev(i)) {
        if (!below(p[prev(i)], p[i]))
            return PartitionError{"Input polygon is not monotone."};
    }

    // Merge the chains in sweep order; chain 1 runs top to bottom along `next`.
    std::vector<size_t> sorted{top};
    // Chain 1 holds vertices reached along next, chain 2 those along prev; top and bottom keep 0.
    std::vector<int> chain(n, 0);
    size_t left = next(top), right = prev(top);
    while (sorted.size() < n) {
        if (left == bottom && right == bottom) {
            sorted.push_back(bottom);
            chain[bottom] = 0;
            break;
        }
        // Take from chain 1 while chain 2 is exhausted or chain 1's candidate is higher. In the
        // square, 3 = (0,1) beats 1 = (1,0), giving sorted 2, 3, 1, 0.
        if (right == bottom || (left != bottom && above(p[left], p[right]))) {
            chain[left] = 1;
            sorted.push_back(left);
            left = next(left);
        } else {
            chain[right] = 2;
            sorted.push_back(right);
            right = prev(right);
        }
    }

    std::vector<Polygon> triangles;
    const auto emit = [&](size_t a, size_t b, size_t c) {
        Polygon t = Polygon::triangle(p[a], p[b], p[c]);
        // Each triangle is turned to orientation +1, whatever order its corners came in.
        t.set_orientation(1);
        triangles.push_back(std::move(t));
    };
    std::vector<size_t> stack{sorted[0], sorted[1]};
    for (size_t k = 2; k + 1 < n; ++k) {
        const size_t u = sorted[k];
        // A u on the other chain sees every stacked vertex, so the whole stack is fanned to u. In
        // the square, u = 1 against stack 2, 3 emits (1, 3, 2) and leaves stack 3, 1.
        if (chain[u] != chain[stack.back()]) {
            const size_t last_on_stack = stack.back();
            while (stack.size() > 1) {
                const size_t a = stack.back();
                stack.pop_back();
                emit(u, a, stack.back());
            }
            stack = {last_on_stack, u};
        } else {
            size_t last = stack.back();
            stack.pop_back();
            while (!stack.empty()) {
                const size_t t = stack.back();
                // The operands are mirrored between chains, so turn > 0 tests the same side for
                // both.
                const double turn = chain[u] == 1 ? cross(p[t], p[last], p[u]) : cross(p[u], p[last], p[t]);
                if (!(turn > 0))
                    break;  // the diagonal u-t would leave the polygon
                emit(u, last, t);
                last = t;
                stack.pop_back();
            }
            stack.push_back(last);
            stack.push_back(u);
        }
    }
    const size_t lowest = sorted[n - 1];
    // The lowest vertex sees all that remain; the square ends with (0, 1, 3), two triangles in
    // all, which is n - 2.
    while (stack.size() > 1) {
        const size_t a = stack.back();
        stack.pop_back();
        emit(lowest, a, stack.back());
    }
    return triangles;
}

PartitionResult<std::vector<Polygon>> triangulate_mono_vec(const std::vector<Polygon>& polygons) {
    auto pieces = monotone_partition(polygons);
    if (auto* error = std::get_if<PartitionError>(&pieces))
        return *error;
    return triangulate_each(std::get<std::vector<Polygon>>(pieces),
                            [](const Polygon& piece) { return triangulate_mono(piece); });
}

}  // namespace qv::clustering::polypartition
