/*
 * Tests that a Session reuses its cached segmentation across renders. It segments again only when
 * a setting the segmentation depends on changes, after invalidate, and not after a failed run. A
 * SegmentCounter sink counts segmentation starts from the progress reports it receives, so most
 * tests render through render_with_progress and compare that count. Output is checked against a
 * fresh Config::build(c).to_svg on the same image, so cached and fresh renders must give identical
 * SVG text.
 */
#include <gtest/gtest.h>

#include "tracer/error.h"
#include "tracer/session.h"
#include "tracer/tests/test_images.h"

namespace qv::tracer {
namespace {

// Counts segmentations: only the frontend reports phase 0.
struct SegmentCounter : ProgressSink {
    int starts = 0;
    void report(uint32_t phase, float fraction) override {
        // Only the opening report counts. Later phase-0 reports with a fraction above zero are
        // ignored, so one segmentation adds exactly one.
        if (phase == 0 && fraction == 0.0f)
            ++starts;
    }
};

// The image is 40 x 30 and near-white. A red box [5,25) x [5,20) is partly covered by a blue box
// [15,35) x [12,27), so the two colours overlap.
ColorImage sample() {
    ColorImage img = testing::filled(40, 30, {250, 250, 250, 255});
    testing::fill_box(img, 5, 5, 25, 20, {200, 40, 40, 255});
    testing::fill_box(img, 15, 12, 35, 27, {30, 40, 190, 255});
    return img;
}

TEST(Session, ReusesSegmentationWhileItsKeyHolds) {
    Session session(sample());
    SegmentCounter counter;
    const Ctx ctx(CancelToken(), counter);
    Config c;
    session.render_with_progress(c, ctx);
    session.render_with_progress(c, ctx);
    EXPECT_EQ(counter.starts, 1);

    c.path_precision = 1;  // acts after segmentation
    // Fit mode and palette change as well, and the count still stays at one, so none of these
    // three fields forces a new segmentation.
    c.fit_mode = FitMode::Polygon;
    c.palette = {{0, 0, 0, 255}, {255, 255, 255, 255}};
    session.render_with_progress(c, ctx);
    EXPECT_EQ(counter.starts, 1);

    // color_precision does feed segmentation, so this change forces a second run.
    c.color_precision = 5;
    session.render_with_progress(c, ctx);
    EXPECT_EQ(counter.starts, 2);

    // invalidate drops the cache even though the config is unchanged, so a third run follows.
    session.invalidate();
    session.render_with_progress(c, ctx);
    EXPECT_EQ(counter.starts, 3);
}

TEST(Session, RendersAsAFreshTraceDoes) {
    Session session(sample());
    Config first;
    first.path_precision = 2;
    Config second = first;
    second.hierarchical = Hierarchical::Cutout;
    second.max_colors = 2;
    // Rendering first again after second checks that the session still gives the fresh result for
    // first, not leftovers from second.
    for (const Config& c : {first, second, first})
        EXPECT_EQ(session.render_svg(c), Config::build(c).to_svg(sample()));

    // The cached segmentation is not recoloured by a palette run.
    Config snapped = first;
    snapped.palette = {{0, 0, 0, 255}};
    session.render_svg(snapped);
    EXPECT_EQ(session.render_svg(first), Config::build(first).to_svg(sample()));
}

TEST(Session, WatershedKeepsItsHierarchyAcrossThresholds) {
    Session session(sample());
    Config c;
    c.clustering = Clustering::Watershed;
    EXPECT_FALSE(session.has_hierarchy());
    for (int level : {128, 40, 200}) {
        c.watershed_threshold = level;
        EXPECT_EQ(session.render_svg(c), Config::build(c).to_svg(sample())) << level;
        EXPECT_TRUE(session.has_hierarchy());
    }
    session.invalidate();
    EXPECT_FALSE(session.has_hierarchy());
}

TEST(Session, FailedSegmentationKeepsTheCache) {
    Session empty(ColorImage::new_w_h(0, 0));
    // An empty 0 x 0 image makes render throw Error.
    EXPECT_THROW(empty.render(Config()), Error);

    Session session(sample());
    Config c;
    const std::string before = session.render_svg(c);
    CancelToken token;
    token.cancel();
    IgnoreProgress sink;
    Config other = c;
    other.color_precision = 3;
    // The token is cancelled before the call and color_precision differs, so a new segmentation is
    // needed and then aborted. The rest of the test requires the earlier cached segmentation to
    // survive this failure.
    EXPECT_THROW(session.render_with_progress(other, Ctx(token, sink)), Error);
    SegmentCounter counter;
    session.render_with_progress(c, Ctx(CancelToken(), counter));
    EXPECT_EQ(counter.starts, 0);  // the first segmentation is still cached
    EXPECT_EQ(session.render_svg(c), before);
}

}  // namespace
}  // namespace qv::tracer
