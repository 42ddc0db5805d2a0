#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "clustering/bound.h"
#include "clustering/image/format.h"
#include "clustering/path/compound.h"
#include "clustering/path/paths.h"
#include "clustering/path/spline.h"
#include "clustering/point.h"

namespace qv::clustering::clusters {

struct Clusters;

// One connected component of a bit image.
struct Cluster {
    std::vector<PointI32> points;  // in the order they joined
    BoundingRect rect;

    void add(int32_t x, int32_t y) {
        points.push_back({x, y});
        rect.add_x_y(x, y);
    }
    void offset(int32_t dx, int32_t dy);
    size_t size() const { return points.size(); }

    // Mask of the size of `rect` with this cluster's points set.
    BinaryImage to_binary_image() const;
    std::vector<PointI32> boundary() const;

    // Outlines of a mask: outer outline first (clockwise), then one per hole
    // (counter-clockwise), holes in component order.
    static std::vector<PathI32> image_to_paths(const BinaryImage& image, PathSimplifyMode mode);
    static std::vector<Spline> image_to_splines(const BinaryImage& image, double corner_threshold,
                                                double length_threshold, size_t max_iterations,
                                                double splice_threshold);
    // The outlines translated by `offset`: Spline elements in mode Spline, PathI32 otherwise.
    static CompoundPath image_to_compound_path(PointI32 offset, const BinaryImage& image,
                                               PathSimplifyMode mode, double corner_threshold,
                                               double length_threshold, size_t max_iterations,
                                               double splice_threshold);
    CompoundPath to_compound_path(PathSimplifyMode mode, double corner_threshold, double length_threshold,
                                  size_t max_iterations, double splice_threshold) const;

    // Splits the cluster where two runs meet only at corners.
    Clusters break_cluster() const;

    friend bool operator==(const Cluster&, const Cluster&) = default;
};

struct Clusters {
    std::vector<Cluster> clusters;
    BoundingRect rect;  // of every set pixel seen

    void add_cluster(Cluster cluster);
    size_t len() const { return clusters.size(); }
};

}  // namespace qv::clustering::clusters
