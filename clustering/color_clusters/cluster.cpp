/*
 * Implements the queries and drawing of a finished cluster: mean colours from its stored channel
 * sums, the labels it touches on the view's label grid, masks over its bounding rectangle,
 * painting into full-size images and conversion to compound paths. Every mask comes from mask_of,
 * which sets the cluster's pixels and then, when asked, clears its recorded holes; perimeter,
 * to_image, to_shape and to_compound_path all build on that mask. Pixel indices are y*width+x in
 * the view's width, so the view passed in must describe the image the cluster was built from.
 */
#include "clustering/color_clusters/cluster.h"

#include "clustering/clusters.h"
#include "clustering/color_clusters/container.h"
#include "clustering/color_clusters/grid_neighbours.h"
#include "clustering/color_clusters/region_tally.h"
#include "clustering/failure.h"
#include "clustering/shape/geometry.h"

namespace qv::clustering::color_clusters {

Color Cluster::color() const {
    // mean_color fails when num_pixels is 0, so the empty record that ClusterTable returns for a
    // merged-away region has no colour.
    return mean_color(sum, num_pixels);
}

Color Cluster::residue_color() const {
    // Fails the same way when residue_num is 0.
    return mean_color(residue_sum, residue_num);
}

void Cluster::neighbours(const ClustersView& view, std::vector<ClusterIndex>& found) const {
    // The first pixel's label stands in for the cluster's own label, which grid_neighbours leaves
    // out; an empty cluster has no first pixel to read it from.
    if (indices.empty())
        fail("a cluster without pixels has no neighbours");
    grid_neighbours(
        view.labels, view.width, view.height, view.labels[indices.front()],
        [this](auto&& visit) {
            for (const uint32_t i : indices) visit(i);
        },
        found);
}

size_t Cluster::perimeter(const ClustersView& view) const {
    // Counts the outline points of the mask with holes cleared; patch_good keeps a region only if
    // its area exceeds this count.
    return Shape::image_boundary_list(to_image_with_hole(view.width, true)).size();
}

BinaryImage Cluster::to_image_with_hole(uint32_t width, bool remove_holes) const {
    // The set pass places every index and the clear pass runs only with remove_holes, so with
    // false any hole pixel also listed in indices stays set.
    return mask_of(
        rect, width, [this](auto&& place) { for (const uint32_t i : indices) place(i); },
        [this, remove_holes](auto&& place) {
            if (remove_holes) {
                for (const uint32_t i : holes) place(i);
            }
        });
}

}  // namespace qv::clustering::color_clusters

namespace qv::clustering::color_clusters {

BinaryImage Cluster::to_image(const ClustersView& view) const {
    return to_image_with_hole(view.width, true);
}

Shape Cluster::to_shape(const ClustersView& view) const {
    return Shape{to_image(view)};
}

void Cluster::render_to_binary_image(const ClustersView& view, BinaryImage& image) const {
    for (const uint32_t i : indices) {
        // x and y use the view's width while the write index uses the target's own width, so the
        // target may be wider than the view.
        const size_t x = i % view.width, y = i / view.width;
        image.set_pixel_index(y * image.width + x, true);
    }
}

void Cluster::render_to_color_image(const ClustersView& view, ColorImage& image) const {
    // The residue colour fills every listed pixel, kept children's included; layers drawn after
    // this one paint their own fills over them.
    const Color color = residue_color();
    const uint8_t bytes[4] = {color.r, color.g, color.b, color.a};
    for (const uint32_t i : indices) {
        const size_t x = i % view.width, y = i / view.width;
        const size_t at = (image.width * y + x) * 4;
        for (size_t k = 0; k < 4; ++k) {
            // Each byte is checked against the buffer, failing rather than writing past its end.
            if (at + k >= image.pixels.size())
                fail_index("colour pixel", at + k, image.pixels.size());
            image.pixels[at + k] = bytes[k];
        }
    }
}

void Cluster::render_to_color_image_with_color(const ClustersView& view, ColorImage& image,
                                               const Color& color) const {
    // Paints the given colour, not the cluster's own.
    for (const uint32_t i : indices) image.set_pixel(i % view.width, i / view.width, color);
}

CompoundPath Cluster::to_compound_path(const ClustersView& view, bool remove_holes, PathSimplifyMode mode,
                                       double corner_threshold, double length_threshold,
                                       size_t max_iterations, double splice_threshold) const {
    CompoundPath compound;
    const BinaryImage mask = to_image_with_hole(view.width, remove_holes);
    for (const auto& part : mask.to_clusters(false).clusters) {
        // A part's rect is relative to the mask, which starts at the cluster's rect, so both
        // offsets together give image coordinates.
        const PointI32 offset{rect.left + part.rect.left, rect.top + part.rect.top};
        compound.append(clusters::Cluster::image_to_compound_path(offset, part.to_binary_image(), mode,
                                                                  corner_threshold, length_threshold,
                                                                  max_iterations, splice_threshold));
    }
    return compound;
}

}  // namespace qv::clustering::color_clusters
