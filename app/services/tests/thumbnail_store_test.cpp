// Thumbnails decoded through the image codec, kept by file and size; and the trace clock.

#include <gtest/gtest.h>

#include "app/services/codec_thumbnail_store.h"
#include "app/services/steady_trace_elapsed_clock.h"
#include "app/services/tests/event_loop.h"
#include "base/imaging/image_codec.h"
#include "engine/pipeline/tests/drawn_images.h"
#include "tests/support/scratch_folder.h"

namespace qv::app::testing {
namespace {

namespace fs = std::filesystem;

class ThumbnailStoreTest : public ::testing::Test {
  protected:
    // Writes a 300 × 150 PNG, a 2:1 picture, so every fitted size can be checked by halving the
    // width.
    fs::path wide() const {
        const fs::path file = scratch / "wide.png";
        const std::vector<std::uint8_t> png = ImageCodec::encodePNG(test::solidImage(300, 150, {10, 200, 90, 255}));
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
        return file;
    }
    ScratchFolder scratch;
    CodecThumbnailStore store;
};

TEST_F(ThumbnailStoreTest, PreviewsFitTheSizeAskedButNoneIsSmallerThan32AndEachIsKeptUnderTheSizeAsked) {
    const fs::path file = wide();
    const Thumbnail list = settled(store.loadThumbnail(file, 120)).result();
    ASSERT_TRUE(list);
    // The longer side fits the size asked: 300 → 120, and 150 scales by the same factor 0.4 to 60.
    EXPECT_EQ(std::pair(list->width, list->height), (std::pair<std::int64_t, std::int64_t>(120, 60)));
    const Thumbnail tiny = settled(store.loadThumbnail(file, 20)).result();
    ASSERT_TRUE(tiny);
    // A request for 20 is raised to the floor of 32: 32 × 16.
    EXPECT_EQ(std::pair(tiny->width, tiny->height), (std::pair<std::int64_t, std::int64_t>(32, 16)));
    // The result is stored under the size asked, 20, and not under the 32 it was built at.
    EXPECT_EQ(store.cachedImage(file, 20), tiny);
    EXPECT_EQ(store.cachedImage(file, 32), nullptr);
    EXPECT_EQ(settled(store.imagePixelSize(file)).result(), (ImagePixelSize{300, 150}));
}

TEST_F(ThumbnailStoreTest, InvalidationDropsTheListSizesOnlyAndAFileThatIsNoImageIsNeverKept) {
    const fs::path file = wide();
    settled(store.loadThumbnail(file, 120));
    settled(store.loadThumbnail(file, 44));
    // Invalidation removes the 120-pixel entry while keeping the 44-pixel one.
    store.invalidate(file);
    EXPECT_EQ(store.cachedImage(file, 120), nullptr);
    EXPECT_NE(store.cachedImage(file, 44), nullptr);

    const fs::path text = scratch.write("notes.png", "not a picture");
    // A file that does not decode yields a null thumbnail, which is never cached, and an empty
    // pixel size.
    EXPECT_EQ(settled(store.loadThumbnail(text, 120)).result(), nullptr);
    EXPECT_EQ(store.cachedImage(text, 120), nullptr);
    EXPECT_EQ(settled(store.imagePixelSize(text)).result(), std::nullopt);
}

TEST(CodecThumbnailStoreSizes, TheLongerSideFitsAndNoSideVanishes) {
    EXPECT_EQ(CodecThumbnailStore::fittedSize(300, 150, 120), (ImagePixelSize{120, 60}));
    // 10 × (120 / 4000) = 0.3 would round to zero rows, so the shorter side is kept at one pixel.
    EXPECT_EQ(CodecThumbnailStore::fittedSize(4000, 10, 120), (ImagePixelSize{120, 1}));
    // A picture already smaller than the size asked is not enlarged.
    EXPECT_EQ(CodecThumbnailStore::fittedSize(50, 40, 120), (ImagePixelSize{50, 40}));
}

TEST(SteadyTraceElapsedClockTest, StartingAgainCountsFromZeroAndStopKeepsTheLastTick) {
    SteadyTraceElapsedClock clock;
    clock.start();
    processEventsFor(std::chrono::milliseconds(350));
    const double firstRun = clock.elapsedSeconds();
    // The lower bounds are far below the time waited, leaving room for scheduling delays.
    EXPECT_GT(firstRun, 0.15);
    clock.start();
    // Starting again resets the count to zero at once.
    EXPECT_EQ(clock.elapsedSeconds(), 0);
    processEventsFor(std::chrono::milliseconds(250));
    clock.stop();
    const double stopped = clock.elapsedSeconds();
    EXPECT_GT(stopped, 0.05);
    EXPECT_LT(stopped, firstRun + 0.2);
    processEventsFor(std::chrono::milliseconds(250));
    // After stop the value stays frozen even as time goes on.
    EXPECT_EQ(clock.elapsedSeconds(), stopped);
    EXPECT_FALSE(clock.isRunning());
}

}  // namespace
}  // namespace qv::app::testing
