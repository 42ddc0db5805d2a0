#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "clustering/bound.h"
#include "clustering/color.h"
#include "clustering/image/format.h"
#include "clustering/path/compound.h"
#include "clustering/path/paths.h"
#include "clustering/shape/geometry.h"

namespace qv::clustering::color_clusters {

// Index into the cluster vector; 0 is the reserved cluster and, as a label, "no cluster".
using ClusterIndex = uint32_t;

struct ClustersView;

// One region of the hierarchical clustering.
struct Cluster {
    std::vector<uint32_t> indices;  // pixel indices y*width + x, in joining order
    std::vector<uint32_t> holes;    // pixel indices of kept children recorded as holes
    BoundingRect rect;
    uint32_t num_holes = 0;
    uint32_t num_children = 0;
    // 64-bit so that regions of many millions of bright pixels keep their true mean.
    std::array<uint64_t, 4> sum{};
    uint32_t num_pixels = 0;
    std::array<uint64_t, 4> residue_sum{};  // this layer's own pixels, kept children excluded
    uint32_t residue_num = 0;
    ClusterIndex parent = 0;

    size_t area() const { return indices.size(); }

    // Mean colour of all pixels now in the region (alpha included).
    Color color() const;
    // Mean colour of the layer's own pixels: the fill of the layer.
    Color residue_color() const;
    // Labels of the regions touching this one, ascending, each once, into `found`
    // (emptied first; the merging reuses one buffer for every region it handles).
    void neighbours(const ClustersView& view, std::vector<ClusterIndex>& found) const;
    // Outline pixels of the region with its holes removed.
    size_t perimeter(const ClustersView& view) const;
    // Mask of the size of `rect`; with `remove_holes` the recorded holes are cleared.
    BinaryImage to_image_with_hole(uint32_t width, bool remove_holes) const;
    // Mask of the size of `rect`: `set(place)` and then `clear(place)` call place(index)
    // for pixel indices of an image `width` wide, to set and then to clear.
    template <typename Set, typename Clear>
    static BinaryImage mask_of(const BoundingRect& rect, uint32_t width, Set&& set, Clear&& clear) {
        BinaryImage mask = BinaryImage::new_w_h(size_t(int64_t(rect.width())), size_t(int64_t(rect.height())));
        const int32_t w = int32_t(width);
        const auto place = [&](bool on) {
            return [&mask, &rect, w, on](uint32_t index) {
                const int32_t x = int32_t(index) % w, y = int32_t(index) / w;
                mask.set_pixel(size_t(int64_t(x - rect.left)), size_t(int64_t(y - rect.top)), on);
            };
        };
        set(place(true));
        clear(place(false));
        return mask;
    }

    // The mask with the recorded holes cleared, as an image and as a shape.
    BinaryImage to_image(const ClustersView& view) const;
    Shape to_shape(const ClustersView& view) const;
    // Painting into full-size images (pixel index i is x = i % view width, y = i / view width).
    void render_to_binary_image(const ClustersView& view, BinaryImage& image) const;
    void render_to_color_image(const ClustersView& view, ColorImage& image) const;
    void render_to_color_image_with_color(const ClustersView& view, ColorImage& image,
                                          const Color& color) const;
    // Outer outline and holes of each connected part of the mask, in image coordinates.
    CompoundPath to_compound_path(const ClustersView& view, bool remove_holes, PathSimplifyMode mode,
                                  double corner_threshold, double length_threshold, size_t max_iterations,
                                  double splice_threshold) const;

    friend bool operator==(const Cluster&, const Cluster&) = default;
};

}  // namespace qv::clustering::color_clusters
