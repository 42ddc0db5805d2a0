/*
 * Tests the document optimizer passes on one-shape VectorDocuments built from PathCmd lists.
 * QuantizePass rounds every point of every command kind to a number of decimals. CleanupPass
 * removes redundant line commands, drops sub-paths left with no outline and removes shapes whose
 * sub-paths all vanish.
 */
#include <gtest/gtest.h>

#include "tracer/optimize.h"

namespace qv::tracer {
namespace {

using K = PathCmd::Kind;

// Each inner list becomes one sub-path of a single shape with a default colour.
VectorDocument doc_of(std::vector<std::vector<PathCmd>> subpaths) {
    VectorDocument doc;
    Shape shape;
    for (auto& cmds : subpaths) shape.paths.subpaths.push_back(SubPath{std::move(cmds)});
    doc.shapes.push_back(std::move(shape));
    return doc;
}

PathCmd M(double x, double y) {
    return PathCmd::move_to({x, y});
}
PathCmd L(double x, double y) {
    return PathCmd::line_to({x, y});
}
PathCmd Z() {
    return PathCmd::close();
}

// The outputs show that rounding works on the actual product in doubles, not on the decimal text,
// and that ties round away from zero: 2.5 gives 3 and -2.5 gives -3. At one decimal, -0.04 rounds
// to 0.
TEST(QuantizePass, RoundsEveryPointOnTheDoubleProducts) {
    struct Case {
        uint32_t precision;
        double in, out;
    };
    // 1.005 * 100 is 100.49999999999999 and 2.345 * 100 is 234.50000000000003 in doubles.
    const Case cases[] = {{2, 1.005, 1.0}, {2, 2.345, 2.35}, {0, 2.5, 3}, {0, -2.5, -3}, {1, -0.04, 0}};
    for (const auto& c : cases) {
        VectorDocument doc =
            doc_of({{M(c.in, c.in), PathCmd::cubic_to({c.in, c.in}, {c.in, c.in}, {c.in, c.in}),
                     L(c.in, c.in), Z()}});
        QuantizePass(c.precision).run(doc);
        for (const PathCmd& cmd : doc.shapes[0].paths.subpaths[0].cmds) {
            // A cubic carries three points, close carries none, and move and line carry one each,
            // so only the points that are used are checked.
            const int points = cmd.kind == K::CubicTo ? 3 : cmd.kind == K::Close ? 0 : 1;
            for (int i = 0; i < points; ++i) {
                EXPECT_EQ(cmd.p[i].x, c.out) << c.in;
                EXPECT_EQ(cmd.p[i].y, c.out) << c.in;
            }
        }
    }
}

// Joined collinear lines, lines that reverse along themselves and points within 1e-7 of the
// previous one all collapse. A sub-path that draws no area is removed.
TEST(CleanupPass, RebuildsLinesAndDropsEmptyOutlines) {
    struct Case {
        const char* name;
        std::vector<PathCmd> in;
        std::vector<PathCmd> out;  // empty: the sub-path is dropped
    };
    const Case cases[] = {
        {"collinear run", {M(0, 0), L(1, 0), L(2, 0), L(3, 0), Z()}, {M(0, 0), L(3, 0), Z()}},
        {"line to current point", {M(0, 0), L(0, 0), Z()}, {}},
        {"corner kept", {M(0, 0), L(5, 0), L(5, 5)}, {M(0, 0), L(5, 0), L(5, 5)}},
        {"line back along itself", {M(0, 0), L(10, 0), L(4, 0)}, {M(0, 0), L(4, 0)}},
        {"near-repeat dropped",
         {M(0, 0), L(3, 4), L(3 + 1e-7, 4), L(0, 4), Z()},
         {M(0, 0), L(3, 4), L(0, 4), Z()}},
        {"lines after a cubic",
         {M(0, 0), PathCmd::cubic_to({1, 1}, {2, 1}, {3, 0}), L(4, 0), L(5, 0)},
         {M(0, 0), PathCmd::cubic_to({1, 1}, {2, 1}, {3, 0}), L(5, 0)}},
    };
    for (const auto& c : cases) {
        // The square after each case is never changed, so a sub-path count of 1 means the case's
        // own sub-path was dropped.
        VectorDocument doc = doc_of({c.in, {M(9, 9), L(9, 10), L(10, 10), Z()}});
        CleanupPass().run(doc);
        ASSERT_EQ(doc.shapes.size(), 1u) << c.name;
        const auto& subs = doc.shapes[0].paths.subpaths;
        ASSERT_EQ(subs.size(), c.out.empty() ? 1u : 2u) << c.name;
        if (!c.out.empty()) {
            EXPECT_EQ(subs[0].cmds, c.out) << c.name;
        }
    }
}

// Both sub-paths of the first shape collapse to nothing, so the shape is removed, and the square
// shape behind it moves to index 0 with its colour kept.
TEST(CleanupPass, ShapeWithoutOutlinesDisappears) {
    VectorDocument doc = doc_of({{M(0, 0), L(0, 0), Z()}, {M(1, 1), Z()}});
    Shape kept;
    kept.paths.subpaths.push_back(SubPath{{M(0, 0), L(1, 0), L(1, 1), Z()}});
    kept.color = {1, 2, 3, 255};
    doc.shapes.push_back(kept);
    CleanupPass().run(doc);
    ASSERT_EQ(doc.shapes.size(), 1u);
    EXPECT_EQ(doc.shapes[0].color, (Color{1, 2, 3, 255}));
}

}  // namespace
}  // namespace qv::tracer
