/*
 * Runs small paths through geometry_close_open_paths, compares the rewritten path data, and checks
 * that the reported open_count agrees with geometry_count_open_paths on the same input.
 */
#include <gtest/gtest.h>

#include "vec/fabrication/path_closing.h"
#include "vec/fabrication/shape_writer.h"

namespace qv::fabrication {
namespace {

TEST(PathClosing, ClosesOpenSubpathsAndCountsRealGaps) {
    struct Case {
        FabPath path;
        const char* closed;
        size_t open;
    };
    // Each open subpath gains a Z, even the second case's, which ends on its start, but only a
    // real gap counts; a close after a bare move and a doubled close are dropped; segments with no
    // move of their own stay as they are.
    const Case cases[] = {
        {{Move{{0, 0}}, Line{{10, 0}}, Line{{10, 10}}}, "M 0 0 L 10 0 L 10 10 Z", 1},
        {{Move{{0, 0}}, Line{{10, 0}}, Line{{0, 0}}}, "M 0 0 L 10 0 L 0 0 Z", 0},
        {{Move{{0, 0}}, Close{}, Move{{5, 5}}, Line{{6, 6}}, Close{}, Close{}}, "M 0 0 M 5 5 L 6 6 Z", 0},
        {{Move{{0, 0}}, Line{{1, 0}}, Move{{5, 5}}, Cubic{{6, 5}, {7, 6}, {7, 7}}}, "M 0 0 L 1 0 Z M 5 5 C 6 5 7 6 7 7 Z", 2},
        {{Move{{0, 0}}, Line{{1, 0}}, Close{}, Line{{3, 3}}}, "M 0 0 L 1 0 Z L 3 3", 0},
        {{Line{{1, 1}}}, "L 1 1", 0},
        {{}, "", 0},
    };
    for (const auto& c : cases) {
        const ClosedPath closed = geometry_close_open_paths(c.path);
        EXPECT_EQ(geometry_write_path_data(closed.path), c.closed);
        EXPECT_EQ(closed.open_count, c.open) << c.closed;
        EXPECT_EQ(geometry_count_open_paths(c.path), c.open) << c.closed;
    }
}

}  // namespace
}  // namespace qv::fabrication
