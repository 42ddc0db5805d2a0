/*
 * Connected-component labelling of binary images into clusters, and tracing of masks into
 * outlines. to_clusters scans once, row by row, keeping labels for only two rows; when a pixel
 * joins two components the smaller moves into the larger, and a freed last slot is reused.
 * enclosed_parts repeats that scan over unset pixels with union-find ids, so it can drop parts
 * that touch the image edge without gathering their pixels. outline_images fills those holes and
 * lists each hole mask after the filled mask; this feeds the path, spline and compound-path
 * builders. break_cluster recursively splits clusters at single-pixel joints.
 */
#include "clustering/clusters.h"

#include <algorithm>
#include <limits>
#include <string>
#include <utility>

#include "clustering/failure.h"
#include "clustering/shape/geometry.h"

namespace qv::clustering {

namespace {

// If any part of a split has fewer pixels than this, the split is dropped and the cluster is kept
// whole.
constexpr size_t kMinBrokenPartSize = 5;
// The outset ratio passed to every Spline::from_image.
constexpr double kFixedOutsetRatio = 8.0;

using clusters::Cluster;

// Labels of the component search: only the row being scanned and the one above are
// ever read, so two rows are kept, row y in slot y % 2.
struct RowLabels {
    std::vector<uint32_t> slots;
    size_t width;

    explicit RowLabels(size_t w) : slots(2 * w, 0), width(w) {}
    // y & 1 equals y % 2, choosing the slot for row y.
    uint32_t& at(size_t x, size_t y) { return slots[(y & 1) * width + x]; }
    // The slot still holds the labels of row y - 2, so it is zeroed before row y writes into it.
    void start_row(size_t y) { std::fill_n(slots.begin() + ptrdiff_t((y & 1) * width), width, 0u); }
};

// Moves cluster `from` into `to`. Only labels on row `row - 1` or later are rewritten, since only
// those rows are in the ring; while scanning row 5, points on rows 4 and 5 are relabelled and
// earlier ones are left alone.
void merge_into(std::vector<Cluster>& all, RowLabels& labels, size_t row, uint32_t from, uint32_t to) {
    Cluster& a = all[from];
    Cluster& b = all[to];
    for (const PointI32& p : a.points) {
        if (size_t(p.y) + 1 >= row)
            labels.at(size_t(p.x), size_t(p.y)) = to;
    }
    b.points.insert(b.points.end(), a.points.begin(), a.points.end());
    // Give the storage back: a merged-away component would otherwise keep it to the end.
    a.points = std::vector<PointI32>();
    b.rect.merge(a.rect);
}

void check_clusterable(const BinaryImage& image) {
    // Labels are uint32_t, so width times height must fit in one. Dividing instead of multiplying
    // avoids overflow: width 65536 allows heights up to 65535.
    if (image.width != 0 && image.height > size_t(std::numeric_limits<uint32_t>::max()) / image.width) {
        fail("image of " + std::to_string(image.width) + "x" + std::to_string(image.height) +
             " is too large to cluster");
    }
}

// The parts of the unset pixels that touch no edge of the image (its holes), as
// `negative().to_clusters(false)` finds them and in the same order, but without
// gathering the pixels of the parts that reach an edge: those make up most of a
// layer's surroundings and are dropped anyway. The same scan decides the same merges
// and slots; the row labels name provisional parts that merges link, so that a part
// without its pixels can still be merged.
std::vector<Cluster> enclosed_parts(const BinaryImage& image) {
    check_clusterable(image);
    // size keeps counting pixels after an edge part drops its points. provisional is the part's
    // union-find id, which is what the row labels store.
    struct Part {
        Cluster cluster;
        uint64_t size = 0;
        bool edge = false;
        uint32_t provisional = 0;
    };
    const size_t width = image.width, height = image.height;
    std::vector<Part> all;
    std::vector<uint32_t> parent;  // of each provisional part
    std::vector<uint32_t> slot;    // of each provisional part that is its own parent
    // Finds the root of a provisional id, halving the path on the way, and returns the slot that
    // root owns.
    const auto part_at = [&](uint32_t p) {
        while (parent[p] != p) {
            parent[p] = parent[parent[p]];
            p = parent[p];
        }
        return slot[p];
    };
    // The merged-away part is left empty with size 0 so the final collection skips it. Its
    // provisional id is re-parented to b, so labels in the ring that still name it resolve to b.
    const auto merge = [&](uint32_t from, uint32_t to) {
        Part& a = all[from];
        Part& b = all[to];
        b.size += a.size;
        b.cluster.rect.merge(a.cluster.rect);
        b.edge = b.edge || a.edge;
        // Once either side touches the edge, the combined part can never become a hole, so its
        // points are released.
        if (b.edge) {
            b.cluster.points = std::vector<PointI32>();
        } else {
            b.cluster.points.insert(b.cluster.points.end(), a.cluster.points.begin(), a.cluster.points.end());
        }
        a.cluster.points = std::vector<PointI32>();
        a.size = 0;
        parent[a.provisional] = b.provisional;
    };
    RowLabels labels(width);
    uint32_t next_slot = 0;
    for (size_t y = 0; y < height; ++y) {
        labels.start_row(y);
        const size_t row = y * width, row_end = row + width;
        for (size_t i = row; i < row_end; ++i) {
            if (image.get_pixel_index(i)) {
                // Set pixels change nothing: skip their run a word at a time.
                i = image.next_bit(i, row_end, false) - 1;
                continue;
            }
            const size_t x = i - row;
            // Only the pixels above and to the left are checked, so holes are 4-connected.
            const bool b = y > 0 && !image.get_pixel_index(i - width);
            const bool d = x > 0 && !image.get_pixel_index(i - 1);
            uint32_t f = b ? part_at(labels.at(x, y - 1)) : 0;
            const uint32_t hl = d ? part_at(labels.at(x - 1, y)) : 0;
            if (b && d && f != hl) {
                // The smaller part moves into the larger; on a tie the left part moves into the
                // part above.
                if (all[f].size < all[hl].size) {
                    merge(f, hl);
                    f = hl;
                } else {
                    merge(hl, f);
                    // If the part that just moved away held the most recently created slot, that
                    // slot is reused. For example, with slots 0 to 2 in use, next_slot is 3;
                    // merging 2 away sets it back to 2.
                    if (next_slot == all.size() && next_slot != 0 && next_slot == hl + 1)
                        next_slot = hl;
                }
            }
            uint32_t label;
            if (b) {
                label = f;
            } else if (d) {
                label = hl;
            } else {
                // A new part takes a fresh provisional id that is its own root and points at its
                // slot.
                if (next_slot < all.size()) {
                    all[next_slot] = Part{};
                } else {
                    all.emplace_back();
                }
                all[next_slot].provisional = uint32_t(parent.size());
                parent.push_back(uint32_t(parent.size()));
                slot.push_back(next_slot);
                label = next_slot++;
            }
            Part& part = all[label];
            labels.at(x, y) = part.provisional;
            ++part.size;
            part.cluster.rect.add_x_y(int32_t(x), int32_t(y));
            // A pixel on any image border marks its part as touching the edge, and its points are
            // never kept after that.
            if (!part.edge && (x == 0 || y == 0 || x + 1 == width || y + 1 == height)) {
                part.edge = true;
                part.cluster.points = std::vector<PointI32>();
            }
            if (!part.edge)
                part.cluster.points.push_back({int32_t(x), int32_t(y)});
        }
    }
    std::vector<Cluster> holes;
    for (Part& part : all) {
        // Parts left with size 0 were merged away, and parts touching the edge are not holes.
        if (part.size != 0 && !part.edge)
            holes.push_back(std::move(part.cluster));
    }
    return holes;
}

// A mask with its holes filled, followed by each hole's mask and its offset.
std::vector<std::pair<BinaryImage, PointI32>> outline_images(const BinaryImage& image) {
    BinaryImage filled = image;
    std::vector<std::pair<BinaryImage, PointI32>> holes;
    for (const Cluster& part : enclosed_parts(image)) {
        // Holes are filled in the copy so the outer outline ignores them.
        for (const PointI32& p : part.points) filled.set_pixel(size_t(p.x), size_t(p.y), true);
        // Each hole mask is local to its rect, so the rect's top-left corner is stored as its
        // offset.
        holes.emplace_back(part.to_binary_image(), PointI32{part.rect.left, part.rect.top});
    }
    std::vector<std::pair<BinaryImage, PointI32>> list;
    list.reserve(holes.size() + 1);
    // The filled mask comes first at offset (0, 0). Callers treat index 0 as the outer outline and
    // the rest as holes.
    list.emplace_back(std::move(filled), PointI32{0, 0});
    for (auto& h : holes) list.push_back(std::move(h));
    return list;
}

// Looks for a joint in three rows r to r + 2 and a column pair p, q: both middle pixels are set,
// one top pixel is set, and the diagonally opposite bottom pixel is set. Only the first joint
// found is cut. The mask is then split 4-connected, and if every part holds at least
// kMinBrokenPartSize pixels each part is split again; otherwise the cluster is kept whole.
void break_cluster_recursive(const Cluster& cluster, clusters::Clusters& result) {
    BinaryImage mask = cluster.to_binary_image();
    const int64_t w = int64_t(mask.width), h = int64_t(mask.height);
    const auto m = [&](int64_t x, int64_t y) { return mask.get_pixel(size_t(x), size_t(y)); };
    bool cleared = false;
    if (w > 1 && h > 2) {
        for (int64_t r = 0; r + 2 < h && !cleared; ++r) {
            // Column pairs (c + 1, c + 2), starting with c = -1 for the pair (0, 1).
            for (int64_t c = -1; c + 2 < w && !cleared; ++c) {
                const int64_t p = c + 1, q = c + 2;
                const bool joint = m(p, r) != m(q, r) && m(p, r + 1) && m(q, r + 1) &&
                                   m(p, r + 2) != m(q, r + 2) && m(q, r + 2) == m(p, r);
                if (!joint)
                    continue;
                // q's middle pixel is cleared when the middle pixel right of the pair is set;
                // otherwise p's is cleared when the one left of it is set. If neither is set, the
                // joint is left and the scan goes on.
                if (c + 3 < w && m(c + 3, r + 1)) {
                    mask.set_pixel(size_t(c + 2), size_t(r + 1), false);
                    cleared = true;
                } else if (c >= 0 && m(c, r + 1)) {
                    mask.set_pixel(size_t(c + 1), size_t(r + 1), false);
                    cleared = true;
                }
            }
        }
    }
    if (cleared) {
        auto parts = mask.to_clusters(false);
        if (parts.clusters.empty())
            fail("a broken cluster has no parts");
        const bool all_large = std::all_of(parts.clusters.begin(), parts.clusters.end(),
                                           [](const Cluster& c) { return c.size() >= kMinBrokenPartSize; });
        if (all_large) {
            for (Cluster& part : parts.clusters) {
                // Parts come back in mask coordinates, so they are shifted by the cluster's
                // top-left corner before recursing.
                part.offset(cluster.rect.left, cluster.rect.top);
                break_cluster_recursive(part, result);
            }
            return;
        }
    }
    result.add_cluster(cluster);
}

}  // namespace

// Labels are real slot indices kept up to date by merge_into, not union-find ids. With diagonal
// set, an unset pixel still joins the set pixels above and to its left, which touch corner to
// corner. That, together with the upper-left check e, makes components 8-connected.
clusters::Clusters BinaryImage::to_clusters(bool diagonal) const {
    check_clusterable(*this);
    clusters::Clusters result;
    std::vector<Cluster>& all = result.clusters;
    RowLabels labels(width);
    uint32_t next_slot = 0;
    for (size_t y = 0; y < height; ++y) {
        labels.start_row(y);
        for (size_t x = 0; x < width; ++x) {
            const size_t i = y * width + x;
            const bool c = get_pixel_index(i);
            if (!c && !diagonal)
                continue;
            const bool b = y > 0 && get_pixel_index(i - width);
            const bool d = x > 0 && get_pixel_index(i - 1);
            const bool e = diagonal && x > 0 && y > 0 && get_pixel_index(i - width - 1);
            // These labels are read whatever the pixels hold, but each is used only when its
            // neighbour is set.
            uint32_t f = y > 0 ? labels.at(x, y - 1) : 0;
            const uint32_t hl = x > 0 ? labels.at(x - 1, y) : 0;
            const uint32_t g = x > 0 && y > 0 ? labels.at(x - 1, y - 1) : 0;
            if (b && d && f != hl) {
                if (all[f].size() < all[hl].size()) {
                    merge_into(all, labels, y, f, hl);
                    f = hl;
                } else {
                    merge_into(all, labels, y, hl, f);
                    if (next_slot == all.size() && next_slot != 0 && next_slot == hl + 1)
                        next_slot = hl;
                }
            }
            if (!c)
                continue;
            // result.rect grows to cover every set pixel.
            result.rect.add_x_y(int32_t(x), int32_t(y));
            uint32_t label;
            if (b) {
                label = f;
            } else if (d) {
                label = hl;
            } else if (e) {
                label = g;
            } else {
                Cluster fresh;
                // A slot freed by a merge is overwritten with an empty cluster.
                if (next_slot < all.size()) {
                    all[next_slot] = std::move(fresh);
                } else {
                    all.push_back(std::move(fresh));
                }
                label = next_slot++;
            }
            labels.at(x, y) = label;
            all[label].add(int32_t(x), int32_t(y));
        }
    }
    // Clusters merged away are left with no points and are removed here, keeping the rest in slot
    // order.
    std::erase_if(all, [](const Cluster& cl) { return cl.points.empty(); });
    return result;
}

namespace clusters {

// Shifts the points and the rect together so the rect stays around the points.
void Cluster::offset(int32_t dx, int32_t dy) {
    for (PointI32& p : points) p += PointI32{dx, dy};
    rect.left += dx;
    rect.right += dx;
    rect.top += dy;
    rect.bottom += dy;
}

// The mask has the size of rect, and each point is placed relative to the rect's top-left corner.
BinaryImage Cluster::to_binary_image() const {
    const size_t w = size_t(int64_t(rect.width()));
    BinaryImage mask = BinaryImage::new_w_h(w, size_t(int64_t(rect.height())));
    for (const PointI32& p : points) {
        mask.set_pixel_index(size_t(int64_t(p.y - rect.top)) * w + size_t(int64_t(p.x - rect.left)), true);
    }
    return mask;
}

std::vector<PointI32> Cluster::boundary() const {
    return Shape::image_boundary_list(to_binary_image());
}

// Each outline image is traced with the "outer" flag set only for index 0, then shifted back by
// its offset. Empty paths are dropped.
std::vector<PathI32> Cluster::image_to_paths(const BinaryImage& image, PathSimplifyMode mode) {
    std::vector<PathI32> paths;
    const auto images = outline_images(image);
    for (size_t i = 0; i < images.size(); ++i) {
        PathI32 path = PathI32::image_to_path(images[i].first, i == 0, mode);
        path.offset(images[i].second);
        if (!path.is_empty())
            paths.push_back(std::move(path));
    }
    return paths;
}

std::vector<Spline> Cluster::image_to_splines(const BinaryImage& image, double corner_threshold,
                                              double length_threshold, size_t max_iterations,
                                              double splice_threshold) {
    std::vector<Spline> splines;
    const auto images = outline_images(image);
    for (size_t i = 0; i < images.size(); ++i) {
        Spline spline = Spline::from_image(images[i].first, i == 0, corner_threshold, kFixedOutsetRatio,
                                           length_threshold, max_iterations, splice_threshold);
        spline.offset(images[i].second.to_point_f64());
        // Splines whose len() is 3 or less are left out.
        if (spline.len() > 3)
            splines.push_back(std::move(spline));
    }
    return splines;
}

CompoundPath Cluster::image_to_compound_path(PointI32 offset, const BinaryImage& image, PathSimplifyMode mode,
                                             double corner_threshold, double length_threshold,
                                             size_t max_iterations, double splice_threshold) {
    CompoundPath compound;
    // Spline mode goes through floating splines shifted by the offset as a float point. Every
    // other mode goes through integer paths.
    if (mode == PathSimplifyMode::Spline) {
        for (Spline& s :
             image_to_splines(image, corner_threshold, length_threshold, max_iterations, splice_threshold)) {
            s.offset(offset.to_point_f64());
            compound.add_spline(std::move(s));
        }
    } else {
        for (PathI32& p : image_to_paths(image, mode)) {
            p.offset(offset);
            compound.add_path_i32(std::move(p));
        }
    }
    return compound;
}

CompoundPath Cluster::to_compound_path(PathSimplifyMode mode, double corner_threshold,
                                       double length_threshold, size_t max_iterations,
                                       double splice_threshold) const {
    // The mask is local to rect, so the rect's top-left corner becomes the offset.
    return image_to_compound_path({rect.left, rect.top}, to_binary_image(), mode, corner_threshold,
                                  length_threshold, max_iterations, splice_threshold);
}

Clusters Cluster::break_cluster() const {
    Clusters result;
    break_cluster_recursive(*this, result);
    return result;
}

void Clusters::add_cluster(Cluster cluster) {
    // The collection's rect grows to cover each added cluster.
    rect.merge(cluster.rect);
    clusters.push_back(std::move(cluster));
}

}  // namespace clusters

}  // namespace qv::clustering
