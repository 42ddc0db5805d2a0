/*
 * Exercises the hub checkpoint cache helpers against a scratch folder that the fixture makes
 * HF_HOME before each test: the models status record and its JSON form, how a cached snapshot is
 * found, the decimal gigabyte rounding of free space, and deleting one precision's cache. Tests
 * build cache contents by hand with completeSnapshot, then read them back through the hub
 * functions.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include <nlohmann/json.hpp>

#include "model/checkpoint/hub_checkpoint_cache.h"
#include "model/checkpoint/precision_catalogue.h"
#include "base/json/record_families.h"
#include "model/tensor/tests/scratch_directory.h"

namespace qv::model {
namespace {

namespace fs = std::filesystem;
namespace hub = HubCheckpointManager;
using nlohmann::json;

class CheckpointCache : public testing::ScratchDirectory {
  protected:
    // HF_HOME is set with overwrite on, after the scratch directory exists, so the cache the hub
    // functions look at lies inside it.
    void SetUp() override {
        ScratchDirectory::SetUp();
        ::setenv("HF_HOME", dir_.c_str(), 1);
    }
    // Builds cacheDirectoryURL(p)/snapshots/<revision> holding the three files the tests treat as
    // a complete snapshot, and returns that folder.
    fs::path completeSnapshot(MLXModelPrecision p, const std::string& revision) {
        const fs::path folder = hub::cacheDirectoryURL(p) / "snapshots" / revision;
        fs::create_directories(folder);
        // Each std::ofstream temporary creates an empty file and closes it at the end of the
        // statement; only the names matter here.
        for (const char* f : {"config.json", "tokenizer.json", "model.safetensors"}) std::ofstream(folder / f);
        return folder;
    }
};

TEST_F(CheckpointCache, StatusWithoutACacheListsBothPrecisionsInKeyOrder) {
    auto status = hub::modelsStatus(MLXModelPrecision::bf16, true);
    // Free space is overwritten so the expected dump does not depend on the test machine's disk.
    status.freeDiskGb = 12.5;
    const std::string q8 = R"x({"precision":"q8","label":"CPU Q8 Balanced (Default)","repo":")x" +
                           huggingFaceRepoID(MLXModelPrecision::q8) + R"(","revision":")" +
                           pinnedRevision(MLXModelPrecision::q8) +
                           R"(","size_gb":3.56,"min_ram_gb":16,"downloaded":false,"active":false})";
    const std::string bf16 = R"({"precision":"bf16","label":"CPU BF16 Ultra","repo":")" +
                             huggingFaceRepoID(MLXModelPrecision::bf16) + R"(","revision":")" +
                             pinnedRevision(MLXModelPrecision::bf16) +
                             R"(","size_gb":6.67,"min_ram_gb":24,"downloaded":false,"active":true})";
    // ordered_json keeps insertion order, so key order is compared along with values: q8 comes
    // before bf16, and active follows the precision passed in.
    EXPECT_EQ(nlohmann::ordered_json(status).dump(),
              R"({"active_precision":"bf16","model_loaded":true,"free_disk_gb":12.5,"models":[)" + q8 + "," + bf16 +
                  "]}");
    // Decoding the encoded record must give back an equal snapshot.
    EXPECT_EQ(json(nlohmann::ordered_json(status)).get<ModelsStatusSnapshot>(), status);
    // A precision that is not downloaded has no local_path key at all.
    EXPECT_FALSE(status.toDictionary()["models"][0].contains("local_path"));
}

TEST_F(CheckpointCache, AnotherRevisionsSnapshotCountsWhileThePinnedRevisionIsShown) {
    // Forty 'e's is not the pinned revision, yet this complete snapshot marks q8 downloaded and
    // supplies localPath, while the reported revision stays the pinned one.
    const fs::path other = completeSnapshot(MLXModelPrecision::q8, std::string(40, 'e'));
    const auto status = hub::modelsStatus(MLXModelPrecision::q8, false);
    const auto& q8 = status.models[0];
    EXPECT_TRUE(q8.downloaded);
    EXPECT_EQ(q8.localPath, other.string());
    EXPECT_EQ(q8.revision, pinnedRevision(MLXModelPrecision::q8));
    EXPECT_TRUE(q8.active);
    EXPECT_FALSE(status.models[1].active);
    EXPECT_EQ(status.toDictionary()["models"][0]["local_path"], other.string());
    EXPECT_EQ(hub::resolveCachedSnapshot(MLXModelPrecision::q8), other);
}

TEST_F(CheckpointCache, DecodingNeedsEveryKeyButTheLocalPath) {
    json info = nlohmann::ordered_json(ModelCheckpointInfo{"q8", "l", "a/b", "r", 1.0, 2, true, "/x", false});
    EXPECT_EQ(info.get<ModelCheckpointInfo>().localPath, "/x");
    info.erase("local_path");
    EXPECT_EQ(info.get<ModelCheckpointInfo>().localPath, std::nullopt);
    info.erase("active");
    EXPECT_THROW(info.get<ModelCheckpointInfo>(), JSONRecordError);
}

TEST_F(CheckpointCache, FreeSpaceIsDecimalGigabytesWithTwoDecimals) {
    // 123,456,789,012 bytes / 10^9 = 123.456789… rounds to 123.46; 5,000,000 bytes is 0.005 GB and
    // is expected to round up to 0.01.
    EXPECT_DOUBLE_EQ(hub::decimalGigabytes(123'456'789'012ull), 123.46);
    EXPECT_DOUBLE_EQ(hub::decimalGigabytes(250'000'000'000ull), 250.0);
    EXPECT_DOUBLE_EQ(hub::decimalGigabytes(5'000'000ull), 0.01);
    // The cache root does not exist yet: its nearest existing folder's volume is read.
    EXPECT_GT(hub::freeDiskSpaceGB(), 0.0);
}

TEST_F(CheckpointCache, DeletingRemovesOnlyThatPrecisionsFolderAndNeverFollowsALink) {
    // Deleting a precision that has nothing cached must not throw.
    EXPECT_NO_THROW(hub::deleteCachedWeights(MLXModelPrecision::q8));
    completeSnapshot(MLXModelPrecision::q8, std::string(40, 'a'));
    const fs::path bf16 = completeSnapshot(MLXModelPrecision::bf16, std::string(40, 'b'));
    hub::deleteCachedWeights(MLXModelPrecision::q8);
    EXPECT_FALSE(fs::exists(hub::cacheDirectoryURL(MLXModelPrecision::q8)));
    EXPECT_TRUE(fs::exists(bf16 / "config.json"));

    fs::create_directories(dir_ / "elsewhere");
    std::ofstream(dir_ / "elsewhere/keep");
    // The q8 cache folder is now a symlink to a folder outside it: deletion must throw rather than
    // remove through the link, and the file in the target survives.
    fs::create_directory_symlink(dir_ / "elsewhere", hub::cacheDirectoryURL(MLXModelPrecision::q8));
    EXPECT_THROW(hub::deleteCachedWeights(MLXModelPrecision::q8), fs::filesystem_error);
    EXPECT_TRUE(fs::exists(dir_ / "elsewhere/keep"));
}

}  // namespace
}  // namespace qv::model
