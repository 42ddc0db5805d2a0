/*
 * Checks BridgeJobStore, which keeps ten jobs in order of registration and evicts the oldest when
 * an eleventh arrives. Reading a job never changes that order, while registering an id already
 * stored replaces its entry and moves it to the newest place without evicting anything.
 */
#include <gtest/gtest.h>

#include "services/bridge/job_store.h"

namespace qv {
namespace {

// A 1×1 opaque grey image whose channel value tags the job it belongs to.
RGBAImage pixelOf(std::uint8_t value) {
    return {{value, value, value, 255}, 1, 1};
}

TEST(BridgeJobStoreTest, TheEleventhJobEvictsTheOldestWhateverWasRead) {
    BridgeJobStore store;
    for (int i = 0; i < 10; ++i) store.registerExternalJob("job" + std::to_string(i), pixelOf(std::uint8_t(i)), {});
    ASSERT_TRUE(store.getStoredJob("job0"));  // reading does not make it newer
    store.registerExternalJob("job10", pixelOf(10), {"<svg/>"});
    EXPECT_FALSE(store.getStoredJob("job0"));
    EXPECT_TRUE(store.getStoredJob("job1"));
    EXPECT_EQ(store.jobOrder().size(), BridgeJobStore::kCapacity);
    const auto newest = store.getStoredJob("job10");
    ASSERT_TRUE(newest);
    EXPECT_EQ(newest->origWidth, 1);
    EXPECT_EQ(newest->timelapseSVGs, std::vector<std::string>{"<svg/>"});
}

TEST(BridgeJobStoreTest, RememberingAStoredIdReplacesItAsTheNewestAndEvictsNothing) {
    BridgeJobStore store;
    for (int i = 0; i < 10; ++i) store.registerExternalJob("job" + std::to_string(i), pixelOf(std::uint8_t(i)), {});
    // job0 is re-registered with value 99, so the count stays at 10 and job1 becomes the oldest,
    // which is why job1 is the one evicted below.
    store.registerExternalJob("job0", pixelOf(99), {});
    EXPECT_EQ(store.jobOrder().size(), 10u);
    EXPECT_EQ(store.jobOrder().back(), "job0");
    EXPECT_EQ(store.getStoredJob("job0")->origRGBA.pixels[0], 99);
    store.registerExternalJob("job10", pixelOf(10), {});
    EXPECT_FALSE(store.getStoredJob("job1"));
    EXPECT_TRUE(store.getStoredJob("job0"));
    // An empty id finds nothing.
    EXPECT_FALSE(store.getStoredJob(""));
}

}  // namespace
}  // namespace qv
