#include "clustering/color_clusters/builder.h"

#include <algorithm>
#include <utility>

#include "clustering/color_clusters/runner.h"
#include "clustering/failure.h"
#include "clustering/shape/geometry.h"

namespace qv::clustering::color_clusters {

namespace {

constexpr uint64_t kOrderFactor = 65535;

// Column and row of consecutive pixel indices, stepped without a division per pixel.
struct PixelWalk {
    uint32_t width, x, y;

    PixelWalk(uint32_t w, uint64_t start)
        : width(w), x(w ? uint32_t(start % w) : 0), y(w ? uint32_t(start / w) : 0) {}
    void next() {
        if (++x == width) {
            x = 0;
            ++y;
        }
    }
};

}  // namespace

int32_t BuilderConfig::diff(const Color& a, const Color& b) const {
    return color_diff(a, b);
}

bool BuilderConfig::hole(size_t candidates) const {
    return candidates <= max_hole_neighbours;
}

BuilderImpl::BuilderImpl(BuilderConfig config, ColorImage image)
    : config_(config),
      pixels_(std::move(image.pixels)),
      width_(uint32_t(image.width)),
      height_(uint32_t(image.height)),
      clusters_(1),
      labels_(pixels_.size() / 4, 0),
      next_pixel_(std::make_unique_for_overwrite<uint32_t[]>(labels_.size())),
      first_pixel_(1),
      last_pixel_(1) {
    // Flat pictures have few regions; room for one per 64 pixels spares them a counting
    // pass (stage 1 counts the regions still to come once it runs out of room).
    clusters_.reserve(1 + labels_.size() / 64);
}

// The pixels from `from` on that open a new region in stage 1, at most: a neighbour
// joins only when it is clustered (not a key pixel) and matches, together with the
// upper-left pixel.
size_t BuilderImpl::count_region_starts(uint64_t from) const {
    const uint64_t total = labels_.size();
    size_t starts = 0;
    PixelWalk at(width_, from);
    for (uint64_t k = from; k < total; ++k, at.next()) {
        const Color cur = pixel_color(k);
        if (is_key(cur))
            continue;
        const uint32_t x = at.x, y = at.y;
        const auto joinable = [&](bool exists, uint64_t at) {
            if (!exists || at * 4 + 3 >= pixels_.size())
                return false;
            const Color c = pixel_color(at);
            return !is_key(c) && config_.same(cur, c);
        };
        const bool upleft = joinable(x >= 1 && y >= 1, k - width_ - 1);
        const bool joins =
            upleft && (joinable(y >= 1, k - width_) || joinable(x >= 1, k - 1) || config_.connect_diagonal);
        starts += !joins;
    }
    return starts;
}

bool BuilderImpl::tick() {
    switch (stage_) {
        case 1:
            stage_1();
            break;
        case 2:
            stage_2();
            break;
        default:
            break;
    }
    return stage_ >= 3;
}

uint32_t BuilderImpl::progress() const {
    if (stage_ == 1) {
        if (labels_.empty())
            return 0;
        return uint32_t(std::min<uint64_t>(iteration_, labels_.size()) * 50 / labels_.size());
    }
    if (stage_ == 2) {
        if (areas_.empty())
            return 50;
        return uint32_t(50 + iteration_ * 50 / areas_.size());
    }
    return 100;
}

void BuilderImpl::merge_cluster_into(ClusterIndex from, ClusterIndex to) {
    Cluster& a = clusters_[from];
    Cluster& b = clusters_[to];
    if (a.num_pixels != 0) {
        for_each_pixel(from, [&](uint32_t k) { labels_[k] = to; });
        if (b.num_pixels == 0) {
            first_pixel_[to] = first_pixel_[from];
        } else {
            next_pixel_[last_pixel_[to]] = first_pixel_[from];
        }
        last_pixel_[to] = last_pixel_[from];
    }
    for (size_t c = 0; c < 4; ++c) b.sum[c] += a.sum[c];
    b.num_pixels += a.num_pixels;
    b.rect.merge(a.rect);
    a.rect = {};
    a.sum = {};
    a.num_pixels = 0;
}

// A new, empty region at `next_slot_`, for pixel k.
ClusterIndex BuilderImpl::open_cluster(uint64_t k) {
    if (next_slot_ < clusters_.size()) {
        clusters_[next_slot_] = Cluster{};
    } else {
        // Noisy pictures start a region at nearly every pixel: one exact reserve
        // instead of growing step by step, which would move every region many
        // times and hold two copies of the vector at once.
        if (clusters_.size() == clusters_.capacity()) {
            const size_t room = clusters_.size() + count_region_starts(k);
            clusters_.reserve(room);
            first_pixel_.reserve(room);
            last_pixel_.reserve(room);
        }
        clusters_.emplace_back();
        first_pixel_.push_back(0);
        last_pixel_.push_back(0);
    }
    return next_slot_++;
}

void BuilderImpl::add_pixel(ClusterIndex j, uint32_t k, const Color& color, int32_t x, int32_t y) {
    Cluster& c = clusters_[j];
    if (c.num_pixels == 0) {
        first_pixel_[j] = k;
    } else {
        next_pixel_[last_pixel_[j]] = k;
    }
    last_pixel_[j] = k;
    c.sum[0] += color.r;
    c.sum[1] += color.g;
    c.sum[2] += color.b;
    c.sum[3] += color.a;
    ++c.num_pixels;
    c.rect.add_x_y(x, y);
}

// Outline pixels of region j with its recorded holes removed.
size_t BuilderImpl::perimeter(ClusterIndex j) const {
    const Cluster& c = clusters_[j];
    const BinaryImage mask = Cluster::mask_of(
        c.rect, width_, [&](auto&& place) { for_each_pixel(j, place); },
        [&](auto&& place) {
            for (const uint32_t i : c.holes) place(i);
        });
    return Shape::image_boundary_list(mask).size();
}

void BuilderImpl::stage_1() {
    const uint64_t total = labels_.size();
    const uint64_t end = std::min<uint64_t>(total, iteration_ + config_.pixels_per_tick);
    const uint64_t byte_count = pixels_.size();
    const auto present = [&](uint64_t index) { return index * 4 + 3 < byte_count; };
    PixelWalk at(width_, iteration_);
    for (uint64_t k = iteration_; k < end; ++k, at.next()) {
        const uint32_t x = at.x, y = at.y;
        const Color cur = pixel_color(k);
        const bool has_up = y >= 1 && present(k - width_);
        const bool has_left = x >= 1 && present(k - 1);
        const bool has_upleft = x >= 1 && y >= 1 && present(k - width_ - 1);
        const Color up = has_up ? pixel_color(k - width_) : Color{};
        const Color left = has_left ? pixel_color(k - 1) : Color{};
        const Color upleft = has_upleft ? pixel_color(k - width_ - 1) : Color{};
        ClusterIndex u = has_up ? labels_[k - width_] : 0;
        ClusterIndex l = has_left ? labels_[k - 1] : 0;
        const ClusterIndex d = has_upleft ? labels_[k - width_ - 1] : 0;

        // Label 0 is "no cluster": such neighbours take part in no join.
        if (has_up && has_left && u != 0 && l != 0 && l != u && config_.same(left, up) &&
            (config_.connect_diagonal || (config_.same(cur, left) && config_.same(cur, up)))) {
            if (area(u) < area(l)) {
                merge_cluster_into(u, l);
                u = l;
            } else {
                merge_cluster_into(l, u);
                if (next_slot_ == l + 1 && next_slot_ == clusters_.size())
                    next_slot_ = l;
                l = u;
            }
        }

        if (is_key(cur)) {
            if (!config_.skip_key_pixels)
                add_pixel(0, uint32_t(k), cur, int32_t(x), int32_t(y));
            continue;
        }

        const bool up_left_same = has_upleft && config_.same(cur, upleft);
        ClusterIndex label;
        if (has_up && u != 0 && config_.same(cur, up) && up_left_same) {
            label = u;
        } else if (has_left && l != 0 && config_.same(cur, left) && up_left_same) {
            label = l;
        } else if (config_.connect_diagonal && d != 0 && up_left_same) {
            label = d;
        } else {
            label = open_cluster(k);
        }
        labels_[k] = label;
        add_pixel(label, uint32_t(k), cur, int32_t(x), int32_t(y));
    }
    iteration_ += config_.pixels_per_tick;
    if (iteration_ < total)
        return;
    prepare_stage_2();
}

void BuilderImpl::prepare_stage_2() {
    std::map<size_t, size_t> counts;
    for (size_t j = 0; j < clusters_.size(); ++j) {
        Cluster& c = clusters_[j];
        c.residue_sum = c.sum;
        c.residue_num = c.num_pixels;
        if (c.num_pixels == 0)
            continue;
        ++counts[c.num_pixels];
        reached_area_[c.num_pixels].push_back(ClusterIndex(j));
    }
    areas_.clear();
    for (const auto& [area, count] : counts) areas_.push_back({area, count});
    if (config_.hierarchy_limit == 0) {
        stage_1_output();
        stage_ = 3;
        return;
    }
    adjacency_.build(labels_, width_, height_, clusters_.size(), area(0) != 0);
    mean_.resize(clusters_.size());
    for (size_t j = 0; j < clusters_.size(); ++j) {
        if (area(ClusterIndex(j)) != 0)
            mean_[j] = clusters_[j].color();
    }
    stage_ = 2;
    iteration_ = 0;
}

void BuilderImpl::stage_1_output() {
    std::vector<std::pair<uint64_t, ClusterIndex>> keyed;
    for (size_t j = 0; j < clusters_.size(); ++j) {
        if (area(ClusterIndex(j)) != 0)
            keyed.push_back({uint64_t(area(ClusterIndex(j))) * kOrderFactor + j, ClusterIndex(j)});
    }
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [key, j] : keyed) output_.push_back(j);
}

size_t BuilderImpl::find_rung(size_t area) const {
    const auto it = std::lower_bound(areas_.begin(), areas_.end(), area,
                                     [](const Area& rung, size_t a) { return rung.area < a; });
    if (it == areas_.end() || it->area != area)
        fail("area ladder has no rung for a cluster's area");
    return size_t(it - areas_.begin());
}

void BuilderImpl::add_to_ladder(size_t area) {
    const auto it = std::lower_bound(areas_.begin(), areas_.end(), area,
                                     [](const Area& rung, size_t a) { return rung.area < a; });
    if (it != areas_.end() && it->area == area) {
        ++it->count;
    } else {
        areas_.insert(it, Area{area, 1});
    }
}

void BuilderImpl::stage_2() {
    const uint64_t rungs_this_tick = (iteration_ >> 4) > 1 ? (iteration_ >> 4) : 1;
    for (uint64_t handled = 0; handled < rungs_this_tick; ++handled) {
        if (areas_.empty()) {
            end_merging();
            return;
        }
        const Area rung = areas_[iteration_];
        if (rung.count != 0) {
            // No cluster enters this area while its rung is handled (merged areas only grow
            // beyond it), so the clusters that ever reached it are all the candidates.
            std::vector<ClusterIndex> members = std::move(reached_area_[rung.area]);
            reached_area_.erase(rung.area);
            // The regions stage 1 left at this area come first and ascending; only the
            // ones merging reached it since need sorting.
            const auto grown = std::is_sorted_until(members.begin(), members.end());
            std::sort(grown, members.end());
            std::inplace_merge(members.begin(), grown, members.end());
            members.erase(std::unique(members.begin(), members.end()), members.end());
            for (const ClusterIndex j : members) {
                if (area(j) == rung.area)
                    handle_rung_cluster(j);
            }
        } else {
            reached_area_.erase(rung.area);
        }
        ++iteration_;
        if (iteration_ == areas_.size()) {
            end_merging();
            return;
        }
    }
}

void BuilderImpl::end_merging() {
    stage_ = 3;
    iteration_ = 0;
    adjacency_.clear();
    mean_ = {};
}

void BuilderImpl::handle_rung_cluster(ClusterIndex j) {
    if (area(j) > config_.hierarchy_limit) {
        output_.push_back(j);
        return;
    }
    std::vector<NeighbourInfo>& candidates = candidates_;
    candidates.clear();
    {
        // Regions the adjacency names have pixels (they have not merged away), so only
        // their colours are needed, from the compact copy rather than the records.
        const Color own = mean_[j];
        adjacency_.touching(j, neighbours_);
        for (const ClusterIndex n : neighbours_) candidates.push_back({n, config_.diff(own, mean_[n])});
    }
    const auto key = [](const NeighbourInfo& c) {
        return uint64_t(uint32_t(c.diff)) * kOrderFactor + c.index;
    };
    // The key can tie for labels 65535 apart; the candidates come in ascending label
    // order, so breaking ties by label is the stable order, without a merge buffer.
    std::sort(candidates.begin(), candidates.end(), [&](const NeighbourInfo& a, const NeighbourInfo& b) {
        return key(a) != key(b) ? key(a) < key(b) : a.index < b.index;
    });

    if (candidates.empty()) {
        const bool last_rung = iteration_ + 1 == areas_.size();
        if (last_rung || (config_.skip_key_pixels && !config_.key_color.is_zero()))
            output_.push_back(j);
        return;
    }
    const NeighbourInfo target = candidates.front();
    const ClusterIndex t = target.index;
    const bool kept = config_.hierarchy_limit == UINT32_MAX &&
                      config_.keep(area(j), target.diff, [&] { return perimeter(j); });
    if (kept)
        output_.push_back(j);

    --areas_[find_rung(area(t))].count;

    if (kept) {
        // The child keeps its pixels (its stretch of the parent's list) and colour; the
        // label grid shows the parent for them.
        Cluster& child = clusters_[j];
        const auto saved_sum = child.sum;
        const uint32_t saved_num = child.num_pixels;
        const BoundingRect saved_rect = child.rect;
        merge_cluster_into(j, t);
        adjacency_.merge(j, t);
        child.sum = saved_sum;
        child.num_pixels = saved_num;
        child.rect = saved_rect;
        Cluster& parent = clusters_[t];
        if (config_.hole(candidates.size())) {
            for_each_pixel(j, [&parent](uint32_t k) { parent.holes.push_back(k); });
            ++parent.num_holes;
        }
        child.parent = t;
        ++parent.num_children;
    } else {
        Cluster& parent = clusters_[t];
        const Cluster& child = clusters_[j];
        for (size_t c = 0; c < 4; ++c) parent.residue_sum[c] += child.residue_sum[c];
        parent.residue_num += child.residue_num;
        merge_cluster_into(j, t);
        adjacency_.merge(j, t);
    }
    mean_[t] = clusters_[t].color();
    const size_t new_area = area(t);
    add_to_ladder(new_area);
    reached_area_[new_area].push_back(t);
}

Clusters BuilderImpl::finish() {
    for (size_t j = 0; j < clusters_.size(); ++j) {
        std::vector<uint32_t>& indices = clusters_[j].indices;
        indices.reserve(area(ClusterIndex(j)));
        for_each_pixel(ClusterIndex(j), [&indices](uint32_t k) { indices.push_back(k); });
    }
    next_pixel_.reset();
    first_pixel_ = {};
    last_pixel_ = {};
    Clusters result;
    std::erase_if(output_, [&](ClusterIndex j) { return clusters_[j].num_pixels == 0; });
    result.pixels = std::move(pixels_);
    result.clusters = std::move(clusters_);
    result.labels = std::move(labels_);
    result.output = std::move(output_);
    result.width = width_;
    result.height = height_;
    return result;
}

}  // namespace qv::clustering::color_clusters
