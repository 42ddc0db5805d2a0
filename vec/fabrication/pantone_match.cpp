/*
 * Matches colours to the Pantone table by CIEDE2000 and cuts a shape list down to a few inks. For
 * the palette, weigh_colors sums a weight per distinct RGB, which is stable-sorted heaviest first
 * and given its Lab. select_inks then picks the inks greedily, and nearest_ink recolours every
 * fill and stroke. The lab member is filled only after sorting, and both select_inks and
 * nearest_ink read it.
 */
#include "vec/fabrication/pantone_match.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include <nlohmann/json.hpp>

#include "vec/fabrication/colour_science.h"
#include "vec/fabrication/curve_geometry.h"
#include "vec/fabrication/pantone_table.h"

namespace qv::fabrication {
namespace {

// lab stays default until pantone_reduce_palette fills it.
struct WeightedColor {
    RGB color;
    double weight = 0;
    Lab lab;
};

// Linear search: repeats of a colour merge their weight, and colours keep the order they first
// appeared in.
void add_weight(std::vector<WeightedColor>& colors, RGB color, double weight) {
    const auto found = std::find_if(colors.begin(), colors.end(), [&](const auto& c) { return c.color == color; });
    if (found != colors.end()) found->weight += weight;
    else colors.push_back({color, weight, {}});
}

// Fills weigh their box area, strokes its square root times their width (each at least 1).
std::vector<WeightedColor> weigh_colors(const ShapeList& shapes) {
    std::vector<WeightedColor> colors;
    for (const auto& shape : shapes) {
        double area = 0;
        // A path with no bounds, like a degenerate box, ends up with area 1. Example: a 10×20 box
        // weighs 200 as a fill, and as a stroke of width 3 it weighs √200·3 ≈ 42.4.
        if (const auto box = path_bounds(shape.path)) area = (box->x1 - box->x0) * (box->y1 - box->y0);
        area = std::max(area, 1.0);
        if (shape.fill) add_weight(colors, shape.fill->color, area);
        if (shape.stroke) {
            const double width = std::isnan(shape.stroke->width) ? 1.0 : std::max(shape.stroke->width, 1.0);
            add_weight(colors, shape.stroke->color, std::max(std::sqrt(area), 1.0) * width);
        }
    }
    return colors;
}

// Expects `sorted` non-empty, heaviest first, with lab set. Because the comparison is strict, ties
// go to the earlier, heavier colour. A colour at distance 0 still scores above −1 and can be
// picked. The loop stops early once every colour is taken.
std::vector<WeightedColor> select_inks(const std::vector<WeightedColor>& sorted, std::size_t target) {
    std::vector<WeightedColor> selected{sorted.front()};
    std::vector<bool> taken(sorted.size(), false);
    taken[0] = true;
    while (selected.size() < target) {
        std::size_t best = sorted.size();
        double best_score = -1;
        for (std::size_t i = 0; i < sorted.size(); ++i) {
            if (taken[i]) continue;
            double nearest = std::numeric_limits<double>::infinity();
            for (const auto& ink : selected) nearest = std::min(nearest, ciede2000(sorted[i].lab, ink.lab));
            const double score = nearest * std::sqrt(sorted[i].weight);
            if (score > best_score) {
                best_score = score;
                best = i;
            }
        }
        if (best == sorted.size()) break;
        taken[best] = true;
        selected.push_back(sorted[best]);
    }
    return selected;
}

// `inks` must be non-empty; on equal distance the ink chosen earlier wins.
RGB nearest_ink(RGB color, const std::vector<WeightedColor>& inks) {
    const Lab lab = srgb_to_lab(color);
    RGB nearest = inks.front().color;
    double best = std::numeric_limits<double>::infinity();
    for (const auto& ink : inks) {
        const double distance = ciede2000(lab, ink.lab);
        if (distance < best) {
            best = distance;
            nearest = ink.color;
        }
    }
    return nearest;
}

}  // namespace

PantoneMatch pantone_match_hex(RGB color) {
    const Lab lab = srgb_to_lab(color);
    const auto& table = pantone_table();
    const PantoneEntry* best = nullptr;
    double best_distance = std::numeric_limits<double>::infinity();
    for (const auto& entry : table) {
        // An exact RGB row ends the search at once, before any later row is checked.
        if (entry.rgb == color) {
            best = &entry;
            best_distance = 0;
            break;
        }
        const double distance = ciede2000(lab, entry.lab);
        if (distance < best_distance) {
            best_distance = distance;
            best = &entry;
        }
    }
    // The distance is rounded to two decimals only here; the comparisons use the full value.
    return {best->code, best->name, best->hex, best->cmyk, round_decimals(best_distance, 2),
            "Closest PMS Coated reference (approximate)"};
}

nlohmann::ordered_json pantone_match_to_json_value(const PantoneMatch& match) {
    nlohmann::ordered_json value;
    value["cmyk"] = match.cmyk;
    value["code"] = match.code;
    value["delta_e"] = match.delta_e;
    value["hex"] = match.hex;
    value["name"] = match.name;
    value["note"] = match.note;
    return value;
}

void pantone_reduce_palette(ShapeList& shapes, std::size_t limit) {
    const std::size_t target = std::max<std::size_t>(limit, 1);
    std::vector<WeightedColor> colors = weigh_colors(shapes);
    // At or under the target, the shapes are left untouched.
    if (colors.size() <= target) return;
    std::stable_sort(colors.begin(), colors.end(), [](const auto& a, const auto& b) { return a.weight > b.weight; });
    // Lab is computed once per distinct colour, after sorting, so it travels with its entry.
    for (auto& c : colors) c.lab = srgb_to_lab(c.color);
    const auto inks = select_inks(colors, target);
    for (auto& shape : shapes) {
        if (shape.fill) shape.fill->color = nearest_ink(shape.fill->color, inks);
        if (shape.stroke) shape.stroke->color = nearest_ink(shape.stroke->color, inks);
    }
}

}  // namespace qv::fabrication
