#include "clustering/color_clusters/builder.h"

#include <algorithm>
#include <utility>

#include "clustering/color_clusters/grid_neighbours.h"
#include "clustering/color_clusters/runner.h"
#include "clustering/failure.h"
#include "clustering/shape/geometry.h"

namespace qv::clustering::color_clusters {

namespace {

constexpr uint64_t kOrderFactor = 65535;
// Regions up to this area find their neighbours in the label grid while they are the
// ones being merged (a few pixels' neighbours cost less than keeping lists for them).
constexpr size_t kGridNeighbourArea = 16;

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
      regions_(1),
      labels_(pixels_.size() / 4, 0),
      next_pixel_(std::make_unique_for_overwrite<uint32_t[]>(labels_.size())) {
    // Flat pictures have few regions; room for one per 64 pixels spares them a counting
    // pass (stage 1 counts the regions still to come once it runs out of room).
    regions_.reserve(1 + labels_.size() / 64);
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
            label_pixels();
            break;
        case 2:
            merge_regions();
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
    RegionTally& a = regions_[from];
    RegionTally& b = regions_[to];
    if (a.num_pixels != 0) {
        for_each_pixel(from, [&](uint32_t k) { labels_[k] = to; });
        if (b.num_pixels == 0) {
            b.first_pixel = a.first_pixel;
        } else {
            next_pixel_[b.last_pixel] = a.first_pixel;
        }
        b.last_pixel = a.last_pixel;
    }
    b.add(a);
    a.low = {};
    a.high = {};
    a.num_pixels = 0;
}

// A new, empty region at `next_slot_`, for pixel k.
ClusterIndex BuilderImpl::open_cluster(uint64_t k) {
    // The emptied last slot is reused only while it is still empty: a diagonal join reads
    // the upper-left label before the merge that empties it, and may have put a pixel
    // back into it, which replacing the region would lose.
    if (next_slot_ < regions_.size() && regions_[next_slot_].num_pixels != 0)
        next_slot_ = ClusterIndex(regions_.size());
    if (next_slot_ < regions_.size()) {
        regions_[next_slot_] = RegionTally{};
    } else {
        // Noisy pictures start a region at nearly every pixel: one exact reserve
        // instead of growing step by step, which would move every region many
        // times and hold two copies of the vector at once.
        if (regions_.size() == regions_.capacity())
            regions_.reserve(regions_.size() + count_region_starts(k));
        regions_.emplace_back();
    }
    return next_slot_++;
}

void BuilderImpl::add_pixel(ClusterIndex j, uint32_t k, const Color& color) {
    RegionTally& r = regions_[j];
    if (r.num_pixels == 0) {
        r.first_pixel = k;
    } else {
        next_pixel_[r.last_pixel] = k;
    }
    r.last_pixel = k;
    r.add(color);
}

// Outline pixels of region j with its recorded holes removed.
size_t BuilderImpl::perimeter(ClusterIndex j) const {
    const BinaryImage mask = Cluster::mask_of(
        rect_of([&](auto&& visit) { for_each_pixel(j, visit); }), width_,
        [&](auto&& place) { for_each_pixel(j, place); },
        [&](auto&& place) {
            if (!has_links_[j])
                return;
            for (const uint32_t i : links_.at(j).holes) place(i);
        });
    return Shape::image_boundary_list(mask).size();
}

BuilderImpl::LayerLinks& BuilderImpl::links_of(ClusterIndex j) {
    has_links_[j] = true;
    return links_[j];
}

void BuilderImpl::label_pixels() {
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
                if (next_slot_ == l + 1 && next_slot_ == regions_.size())
                    next_slot_ = l;
                l = u;
            }
        }

        if (is_key(cur)) {
            if (!config_.skip_key_pixels)
                add_pixel(0, uint32_t(k), cur);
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
        add_pixel(label, uint32_t(k), cur);
    }
    iteration_ += config_.pixels_per_tick;
    if (iteration_ < total)
        return;
    prepare_merging();
}

void BuilderImpl::prepare_merging() {
    std::map<size_t, size_t> counts;
    for (const RegionTally& region : regions_) {
        if (region.num_pixels != 0)
            ++counts[region.num_pixels];
    }
    // Exact room: in a noisy picture the list of single pixels alone is most regions.
    for (const auto& [area, count] : counts) reached_area_[area].reserve(count);
    for (size_t j = 0; j < regions_.size(); ++j) {
        const uint32_t n = regions_[j].num_pixels;
        if (n != 0)
            reached_area_[n].push_back(ClusterIndex(j));
    }
    has_links_.assign(regions_.size(), false);
    areas_.clear();
    for (const auto& [area, count] : counts) areas_.push_back({area, count});
    if (config_.hierarchy_limit == 0) {
        output_unmerged_regions();
        stage_ = 3;
        return;
    }
    mean_.resize(regions_.size());
    for (size_t j = 0; j < regions_.size(); ++j) {
        if (area(ClusterIndex(j)) != 0)
            mean_[j] = regions_[j].mean();
    }
    stage_ = 2;
    iteration_ = 0;
}

void BuilderImpl::output_unmerged_regions() {
    std::vector<std::pair<uint64_t, ClusterIndex>> keyed;
    for (size_t j = 0; j < regions_.size(); ++j) {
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

void BuilderImpl::merge_regions() {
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
    adjacency_ready_ = false;
    adjacency_.clear();
    mean_ = std::vector<Color>();
}

// Small regions read their neighbours straight from the label grid, and the adjacency is
// built from the grid once the first larger region is handled: most first-stage regions
// of a noisy picture are single pixels, and by then they have merged away.
void BuilderImpl::find_neighbours(ClusterIndex j) {
    if (!adjacency_ready_ && area(j) <= kGridNeighbourArea) {
        grid_neighbours(labels_, width_, height_, j, [&](auto&& visit) { for_each_pixel(j, visit); }, neighbours_);
        return;
    }
    if (!adjacency_ready_) {
        adjacency_.build(labels_, width_, height_, regions_.size(), area(0) != 0);
        adjacency_ready_ = true;
    }
    adjacency_.touching(j, neighbours_);
}

void BuilderImpl::handle_rung_cluster(ClusterIndex j) {
    if (area(j) > config_.hierarchy_limit) {
        output_.push_back(j);
        return;
    }
    std::vector<NeighbourInfo>& candidates = candidates_;
    candidates.clear();
    {
        // Neighbours hold pixels (they have not merged away), so only their colours are
        // needed, from the compact copy rather than the tallies.
        const Color own = mean_[j];
        find_neighbours(j);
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
        const RegionTally child = regions_[j];
        merge_cluster_into(j, t);
        if (adjacency_ready_)
            adjacency_.merge(j, t);
        regions_[j] = child;
        LayerLinks& parent = links_of(t);
        if (config_.hole(candidates.size())) {
            for_each_pixel(j, [&parent](uint32_t k) { parent.holes.push_back(k); });
            ++parent.num_holes;
        }
        links_of(j).parent = t;
        ++parent.num_children;
        const std::array<uint64_t, 4> child_sum = child.sum();
        for (size_t c = 0; c < 4; ++c) parent.kept_sum[c] += child_sum[c];
        parent.kept_num += child.num_pixels;
    } else {
        // The child's kept layers now lie inside the parent. Its own holes and children
        // go with its record, as it no longer holds pixels.
        if (has_links_[j]) {
            const LayerLinks& child = links_.at(j);
            if (child.kept_num != 0) {
                LayerLinks& parent = links_of(t);
                for (size_t c = 0; c < 4; ++c) parent.kept_sum[c] += child.kept_sum[c];
                parent.kept_num += child.kept_num;
            }
            links_.erase(j);
            has_links_[j] = false;
        }
        merge_cluster_into(j, t);
        if (adjacency_ready_)
            adjacency_.merge(j, t);
    }
    mean_[t] = regions_[t].mean();
    const size_t new_area = area(t);
    add_to_ladder(new_area);
    reached_area_[new_area].push_back(t);
}

// The result's record of region j, which holds pixels.
Cluster BuilderImpl::record_of(ClusterIndex j, const RegionTally& region) {
    Cluster c;
    c.indices.reserve(region.num_pixels);
    for_each_pixel(region, [&c](uint32_t k) { c.indices.push_back(k); });
    c.rect = rect_of([&c](auto&& visit) {
        for (const uint32_t k : c.indices) visit(k);
    });
    c.sum = region.sum();
    c.num_pixels = region.num_pixels;
    c.residue_sum = c.sum;
    c.residue_num = c.num_pixels;
    if (j < has_links_.size() && has_links_[j]) {
        LayerLinks& links = links_.at(j);
        c.holes = std::move(links.holes);
        c.num_holes = links.num_holes;
        c.num_children = links.num_children;
        c.parent = links.parent;
        for (size_t k = 0; k < 4; ++k) c.residue_sum[k] -= links.kept_sum[k];
        c.residue_num -= links.kept_num;
    }
    return c;
}

Clusters BuilderImpl::finish() {
    std::erase_if(output_, [&](ClusterIndex j) { return area(j) == 0; });
    // The records' index vectors together hold each pixel once for every layer it lies
    // in: the tallies of the few regions with pixels are set aside first, so that the
    // per-region state is given back before they are filled.
    std::vector<std::pair<ClusterIndex, RegionTally>> holding;
    for (size_t j = 0; j < regions_.size(); ++j) {
        if (area(ClusterIndex(j)) != 0)
            holding.emplace_back(ClusterIndex(j), regions_[j]);
    }
    ClusterTable table(regions_.size());
    regions_ = std::vector<RegionTally>();  // a fresh vector: assigning {} keeps the capacity
    for (const auto& [j, region] : holding) table.add(j, record_of(j, region));
    next_pixel_.reset();
    has_links_ = std::vector<bool>();
    links_.clear();
    Clusters result;
    result.pixels = std::move(pixels_);
    result.clusters = std::move(table);
    result.labels = std::move(labels_);
    result.output = std::move(output_);
    result.width = width_;
    result.height = height_;
    return result;
}

}  // namespace qv::clustering::color_clusters
