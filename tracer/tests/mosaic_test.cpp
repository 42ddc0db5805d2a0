#include <gtest/gtest.h>

#include <map>
#include <numbers>
#include <sstream>

#include "tracer/config.h"
#include "tracer/mosaic/compose.h"
#include "tracer/mosaic/face.h"
#include "tracer/tests/test_images.h"

namespace qv::tracer {
namespace {

// One layer per character of `legend`, in its order, masking where the picture shows it;
// other characters are pixels no layer covers.
Segmentation picture(const std::vector<std::string>& rows, const std::string& legend) {
    Segmentation seg;
    seg.height = uint32_t(rows.size());
    seg.width = uint32_t(rows[0].size());
    for (size_t i = 0; i < legend.size(); ++i) {
        RegionMask mask{BinaryImage::new_w_h(seg.width, seg.height), 0, 0};
        for (size_t y = 0; y < rows.size(); ++y)
            for (size_t x = 0; x < rows[y].size(); ++x)
                if (rows[y][x] == legend[i])
                    mask.image.set_pixel(x, y, true);
        seg.layers.push_back(Layer{std::move(mask), Color{uint8_t(40 * i), uint8_t(100 + i), 7, 200}});
    }
    return seg;
}

// Twice the signed area (shoelace) of a polygonal sub-path.
double twice_area(const SubPath& s) {
    std::vector<PointF64> pts;
    for (const PathCmd& c : s.cmds)
        if (c.kind != PathCmd::Kind::Close)
            pts.push_back(c.kind == PathCmd::Kind::CubicTo ? c.p[2] : c.p[0]);
    double a = 0;
    for (size_t i = 0; i < pts.size(); ++i) {
        const PointF64 p = pts[i], q = pts[(i + 1) % pts.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a;
}

double shape_area(const Shape& shape) {
    double a = 0;
    for (const SubPath& s : shape.paths.subpaths) a += twice_area(s);
    return a / 2;
}

const PixelSegmentFitter kPixel;

TEST(LabelMapAndGraph, SingleRegionIsOneBorderRing) {
    const Segmentation seg = picture({"aaa", "aaa"}, "a");
    const LabelMap map = LabelMap::from_segmentation(seg);
    const BoundaryGraph g = BoundaryGraph::extract(map);
    EXPECT_TRUE(g.nodes.empty());
    ASSERT_EQ(g.segments.size(), 1u);
    const Segment& ring = g.segments[0];
    EXPECT_FALSE(ring.start.has_value());
    EXPECT_EQ(ring.start_dir, LatticeDirection::Right);
    EXPECT_EQ(ring.points.front(), (PointI32{0, 0}));
    EXPECT_EQ(ring.points.back(), (PointI32{0, 0}));
    EXPECT_EQ(ring.points.size(), 11u);  // the 10 unit edges of a 3 x 2 border, closed
    EXPECT_EQ(ring.left, -1);
    EXPECT_EQ(ring.right, 0);

    const auto shapes = compose_mosaic(seg, kPixel, 0, {});
    ASSERT_EQ(shapes.size(), 1u);
    ASSERT_EQ(shapes[0].paths.subpaths.size(), 1u);
    EXPECT_EQ(shape_area(shapes[0]), -6.0);  // walked in reverse: counter-clockwise on screen
}

TEST(LabelMapAndGraph, NodesAtBordersAndCrossings) {
    const LabelMap two = LabelMap::from_segmentation(picture({"ab", "ab"}, "ab"));
    EXPECT_EQ(lattice_edge_mask(two, 1, 0), 0b1110);  // border node: three edges
    EXPECT_EQ(lattice_edge_mask(two, 0, 0), 0b0110);  // image corners are never nodes
    const BoundaryGraph g = BoundaryGraph::extract(two);
    EXPECT_EQ(g.nodes.size(), 2u);
    EXPECT_EQ(g.segments.size(), 3u);

    const LabelMap checker = LabelMap::from_segmentation(picture({"ab", "ba"}, "ab"));
    EXPECT_EQ(lattice_edge_mask(checker, 1, 1), 0b1111);
}

TEST(LabelMapAndGraph, MergeSimilarJoinsCloseNeighboursOnly) {
    Segmentation seg = picture({"aabb", "aacc"}, "abc");
    seg.layers[0].color = {100, 100, 100, 10};
    seg.layers[1].color = {100, 100, 100, 20};  // same mean as a
    seg.layers[2].color = {103, 100, 100, 30};  // 3 away

    LabelMap untouched = LabelMap::from_segmentation(seg);
    untouched.merge_similar(-1);
    EXPECT_EQ(untouched.colors.size(), 3u);
    EXPECT_EQ(untouched.colors[1].a, 20);

    LabelMap equal = LabelMap::from_segmentation(seg);
    equal.merge_similar(0);
    EXPECT_EQ(equal.labels, (std::vector<int32_t>{0, 0, 0, 0, 0, 0, 1, 1}));
    EXPECT_EQ(equal.colors, (std::vector<Color>{{100, 100, 100, 255}, {103, 100, 100, 255}}));

    LabelMap all = LabelMap::from_segmentation(seg);
    all.merge_similar(3);
    EXPECT_EQ(all.colors, (std::vector<Color>{{100, 100, 100, 255}}));  // (6*100 + 2*103) / 8 = 100
}

TEST(MosaicCompose, IslandsCornersAndSplitRegions) {
    // An island: the field gets its outline and the island's ring as a hole.
    const auto island = compose_mosaic(picture({"aaaa", "abba", "aaaa"}, "ab"), kPixel, -1, {});
    ASSERT_EQ(island.size(), 2u);
    EXPECT_EQ(island[0].paths.subpaths.size(), 2u);
    EXPECT_EQ(island[1].paths.subpaths.size(), 1u);
    EXPECT_EQ(std::abs(shape_area(island[0])), 10.0);
    EXPECT_EQ(std::abs(shape_area(island[1])), 2.0);

    // Two pixels of a touching only at a corner form one piece, walked through the corner.
    const auto corner = compose_mosaic(picture({"ab", "ba"}, "ab"), kPixel, -1, {});
    ASSERT_EQ(corner.size(), 2u);
    EXPECT_EQ(corner[0].paths.subpaths.size(), 1u);
    EXPECT_EQ(std::abs(shape_area(corner[0])), 2.0);

    // One region in two pieces: two shapes of the same colour, in piece order.
    const auto split = compose_mosaic(picture({"abba", "abba"}, "ab"), kPixel, -1, {});
    ASSERT_EQ(split.size(), 3u);
    EXPECT_EQ(split[0].color, split[1].color);
    EXPECT_LT(split[0].paths.subpaths[0].cmds[0].p[0].x, split[1].paths.subpaths[0].cmds[0].p[0].x);

    // Uncovered pixels get no shape and leave a hole in their neighbour.
    const auto uncovered = compose_mosaic(picture({"aaa", "a.a", "aaa"}, "a"), kPixel, -1, {});
    ASSERT_EQ(uncovered.size(), 1u);
    EXPECT_EQ(std::abs(shape_area(uncovered[0])), 8.0);

    EXPECT_TRUE(compose_mosaic(Segmentation{}, kPixel, 0, {}).empty());
}

// Every fitted boundary inside the image appears in exactly two shapes, once each way,
// so neighbouring shapes meet without gaps.
TEST(MosaicCompose, NeighboursShareTheirFittedBoundaries) {
    ColorImage img = testing::filled(48, 40, {240, 240, 240, 255});
    testing::fill_box(img, 6, 5, 30, 28, {200, 30, 30, 255});
    testing::fill_box(img, 18, 14, 42, 36, {30, 60, 200, 255});
    for (size_t y = 20; y < 26; ++y)
        for (size_t x = 0; x < 48; ++x)
            if ((x + y) % 7 < 3)
                img.set_pixel(x, y, {20, 160, 60, 255});
    Config c;
    c.hierarchical = Hierarchical::Cutout;
    c.filter_speckle = 0;
    c.color_precision = 8;
    c.layer_difference = 16;
    c.optimize = OptimizeLevel::Off;
    const VectorDocument doc = Config::build(c).run(img);
    ASSERT_GE(doc.shapes.size(), 4u);

    using Edge = std::array<double, 8>;
    std::map<Edge, int> edges;
    double total = 0;
    for (const Shape& shape : doc.shapes) {
        for (const SubPath& s : shape.paths.subpaths) {
            PointF64 cur{}, start{};
            for (const PathCmd& cmd : s.cmds) {
                if (cmd.kind == PathCmd::Kind::MoveTo) {
                    cur = start = cmd.p[0];
                } else if (cmd.kind == PathCmd::Kind::CubicTo) {
                    ++edges[{cur.x, cur.y, cmd.p[0].x, cmd.p[0].y, cmd.p[1].x, cmd.p[1].y, cmd.p[2].x,
                             cmd.p[2].y}];
                    cur = cmd.p[2];
                } else if (cmd.kind == PathCmd::Kind::LineTo) {  // a line as a cubic with no handles
                    ++edges[{cur.x, cur.y, cur.x, cur.y, cmd.p[0].x, cmd.p[0].y, cmd.p[0].x, cmd.p[0].y}];
                    cur = cmd.p[0];
                }
            }
        }
        total += shape_area(shape);
    }
    auto on_border = [](double x, double y) { return x == 0 || y == 0 || x == 48 || y == 40; };
    size_t interior = 0;
    for (const auto& [e, count] : edges) {
        if (on_border(e[0], e[1]) && on_border(e[6], e[7]) && on_border(e[2], e[3]))
            continue;
        const Edge twin{e[6], e[7], e[4], e[5], e[2], e[3], e[0], e[1]};
        EXPECT_EQ(edges.count(twin), 1u) << e[0] << "," << e[1] << " -> " << e[6] << "," << e[7];
        ++interior;
    }
    EXPECT_GT(interior, 20u);
    EXPECT_NEAR(std::abs(total), 48.0 * 40.0, 48.0 * 40.0 * 0.02);  // end points only: coarse
}

}  // namespace
}  // namespace qv::tracer
