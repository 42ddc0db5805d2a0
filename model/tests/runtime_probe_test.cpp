/*
 * Tests the runtime probe that finds downloaded checkpoints in the local Hugging Face hub cache.
 * The HubCache fixture points HF_HOME at a scratch folder and writes snapshot folders and
 * refs/main files for the q8 repository by hand. Each test then asks the probe which snapshot is
 * complete and which one it chooses. The tests cover where the hub root comes from, the order of
 * preference among snapshots, the rules for a complete snapshot, symlinked files, entries with
 * blank or escaping names, and the summary of both precisions.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "model/checkpoint/precision_catalogue.h"
#include "model/checkpoint/runtime_probe.h"
#include "model/tensor/tests/scratch_directory.h"

namespace qv::model {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
namespace probe = MLXRuntimeProbe;

// Two distinct 40-character revisions, used as an arbitrary listed snapshot and as the one
// refs/main names.
const std::string kOther = std::string(40, 'c');
const std::string kReferenced = std::string(40, 'd');

// A hub cache under the scratch folder, HF_HOME pointing at it, with the q8 repository's
// snapshots written as plain files (existence is all the probe tests).
class HubCache : public testing::ScratchDirectory {
  protected:
    void SetUp() override {
        ScratchDirectory::SetUp();
        ::setenv("HF_HOME", dir_.c_str(), 1);
        // HF_HOME has just been set to the scratch folder, overwriting any earlier value. The
        // repository folder name and the pinned revision come from the built-in catalogue.
        repo_ = dir_ / "hub" / cacheDirectoryName(MLXModelPrecision::q8);
        pinned_ = pinnedRevision(MLXModelPrecision::q8);
    }
    // Writes each file with "{}" into snapshots/<revision> and returns that folder. The three
    // default files make a complete single-file snapshot.
    fs::path snapshot(const std::string& revision, std::vector<std::string> files = {
                                                       "config.json", "tokenizer.json", "model.safetensors"}) {
        const fs::path folder = repo_ / "snapshots" / revision;
        fs::create_directories(folder);
        for (const auto& f : files) std::ofstream(folder / f) << "{}";
        return folder;
    }
    // Writes the given text into refs/main exactly as given, including any newline.
    void refsMain(const std::string& text) {
        fs::create_directories(repo_ / "refs");
        std::ofstream(repo_ / "refs/main") << text;
    }
    std::optional<fs::path> resolved() { return probe::resolveCompleteSnapshot(MLXModelPrecision::q8); }

    fs::path repo_;
    std::string pinned_;
};

// With HF_HOME set, the root is its hub folder. An empty HF_HOME is treated like an unset one:
// both fall back to .cache/huggingface/hub under HOME.
TEST_F(HubCache, TheRootIsHFHomesHubUnlessTheVariableIsUnsetOrEmpty) {
    EXPECT_EQ(probe::huggingFaceHubCacheDir(), dir_ / "hub");
    ::setenv("HOME", "/home/someone", 1);
    ::setenv("HF_HOME", "", 1);
    EXPECT_EQ(probe::huggingFaceHubCacheDir(), fs::path("/home/someone/.cache/huggingface/hub"));
    ::unsetenv("HF_HOME");
    EXPECT_EQ(probe::huggingFaceHubCacheDir(), fs::path("/home/someone/.cache/huggingface/hub"));
}

// A complete pinned snapshot wins. Next comes the revision named in refs/main, with its trailing
// newline trimmed, and after that any other listed complete snapshot. Folders whose names start
// with a dot are not listed.
TEST_F(HubCache, ResolutionPrefersPinnedThenRefsMainThenAnyListedSnapshot) {
    EXPECT_EQ(resolved(), std::nullopt);
    snapshot(kOther);
    snapshot(".hidden");
    EXPECT_EQ(resolved(), repo_ / "snapshots" / kOther);
    snapshot(kReferenced);
    refsMain(kReferenced + "\n");
    EXPECT_EQ(resolved(), repo_ / "snapshots" / kReferenced);
    snapshot(pinned_, {"config.json"});  // incomplete: the pinned folder is passed over
    EXPECT_EQ(resolved(), repo_ / "snapshots" / kReferenced);
    snapshot(pinned_);
    EXPECT_EQ(resolved(), repo_ / "snapshots" / pinned_);
}

// A dot folder holding all three files is still not a candidate.
TEST_F(HubCache, HiddenFoldersAndRefsThatAreNoRevisionAreNeverCandidates) {
    snapshot(".hidden");
    EXPECT_EQ(resolved(), std::nullopt);
    // A reference that is not a revision could name any folder; it is ignored.
    fs::create_directories(repo_ / "snapshots");
    const fs::path outside = repo_ / "elsewhere";
    fs::create_directories(outside);
    for (const char* f : {"config.json", "tokenizer.json", "model.safetensors"}) std::ofstream(outside / f);
    refsMain("../elsewhere");
    EXPECT_EQ(resolved(), std::nullopt);
}

TEST_F(HubCache, CompletenessFollowsTheIndexOrTheSingleFileRule) {
    struct Case {
        const char* name;
        std::vector<std::string> files;
        std::optional<json> weightMap;
        bool complete;
    };
    // A snapshot needs config.json, tokenizer.json and weights. Without an index, the weights are
    // model.safetensors or a single numbered file. With a weight map, every distinct shard it
    // names must exist, and repeated names count once. A weight map that is empty or holds
    // non-string values is ignored in favour of the single-file rule. A shard name that contains a
    // folder, or that is another kind of file such as x.bin, makes the snapshot incomplete.
    const Case cases[] = {
        {"single file", {"config.json", "tokenizer.json", "model.safetensors"}, std::nullopt, true},
        {"numbered single file", {"config.json", "tokenizer.json", "model-00001-of-000001.safetensors"}, std::nullopt, true},
        {"no tokenizer", {"config.json", "model.safetensors"}, std::nullopt, false},
        {"no config", {"tokenizer.json", "model.safetensors"}, std::nullopt, false},
        {"no weights", {"config.json", "tokenizer.json"}, std::nullopt, false},
        {"all shards", {"config.json", "tokenizer.json", "a.safetensors", "b.safetensors"},
         json{{"x", "a.safetensors"}, {"y", "b.safetensors"}, {"z", "a.safetensors"}}, true},
        {"a shard missing beside the single file", {"config.json", "tokenizer.json", "a.safetensors", "model.safetensors"},
         json{{"x", "a.safetensors"}, {"y", "b.safetensors"}}, false},
        {"empty weight map beside the single file", {"config.json", "tokenizer.json", "model.safetensors"},
         json::object(), true},
        {"weight map of numbers falls back", {"config.json", "tokenizer.json", "model.safetensors"}, json{{"x", 1}},
         true},
        {"shard name with a folder", {"config.json", "tokenizer.json", "model.safetensors"},
         json{{"x", "sub/x.safetensors"}}, false},
        {"shard name of another kind", {"config.json", "tokenizer.json", "x.bin"}, json{{"x", "x.bin"}}, false},
    };
    for (const auto& c : cases) {
        // The case folder is rebuilt each time and sub/x.safetensors always exists, so the "shard
        // name with a folder" case fails because of the name, not because a file is missing.
        const fs::path folder = dir_ / "case";
        fs::remove_all(folder);
        fs::create_directories(folder / "sub");
        std::ofstream(folder / "sub/x.safetensors");
        for (const auto& f : c.files) std::ofstream(folder / f) << "{}";
        if (c.weightMap)
            std::ofstream(folder / "model.safetensors.index.json") << json{{"weight_map", *c.weightMap}}.dump();
        EXPECT_EQ(probe::isSnapshotComplete(folder), c.complete) << c.name;
    }
    // The folder still holds the last case's files. Adding model.safetensors and an index that is
    // not JSON shows that an unreadable index falls back to the single-file rule.
    std::ofstream(dir_ / "case/model.safetensors");
    std::ofstream(dir_ / "case/model.safetensors.index.json") << "not json";
    EXPECT_TRUE(probe::isSnapshotComplete(dir_ / "case")) << "unreadable index falls back";
}

TEST_F(HubCache, LinksAreFollowedSoAMissingBlobIsAMissingFile) {
    const fs::path folder = snapshot(pinned_, {"config.json", "tokenizer.json"});
    fs::create_directories(repo_ / "blobs");
    std::ofstream(repo_ / "blobs/abc");
    // The weight file is a relative symlink into blobs. The probe follows it, so while the blob
    // exists the pinned folder is reported as the local path.
    fs::create_symlink("../../blobs/abc", folder / "model.safetensors");
    EXPECT_EQ(probe::inspectCheckpoint(MLXModelPrecision::q8).localPath, folder);
    // Once the blob is removed the link dangles and counts as a missing file, yet the status still
    // reports the repository id.
    fs::remove(repo_ / "blobs/abc");
    const auto status = probe::inspectCheckpoint(MLXModelPrecision::q8);
    EXPECT_FALSE(status.downloaded);
    EXPECT_EQ(status.localPath, std::nullopt);
    EXPECT_EQ(status.repoID, huggingFaceRepoID(MLXModelPrecision::q8));
}

TEST_F(HubCache, RegistryEntriesWithoutRepositoryOrRevisionAreNotDownloaded) {
    snapshot(pinned_);
    // The built-in q8 entry counts as downloaded through its pinned snapshot.
    auto entry = *ModelRegistry::builtIn().entry(MLXModelPrecision::q8);
    EXPECT_TRUE(probe::inspectCheckpoint(entry).downloaded);
    auto noRevision = entry;
    noRevision.revision = "";
    snapshot("");  // nothing may be found even where an empty revision would point
    // A blank revision gives a status that is not downloaded and has no local path.
    EXPECT_EQ(probe::inspectCheckpoint(noRevision), (ModelRegistryCheckpointStatus{noRevision, false, std::nullopt}));
    auto noRepo = entry;
    noRepo.hfRepo = "";
    // A blank repository, or one that climbs out of the hub with "../", is never reported as
    // downloaded.
    EXPECT_FALSE(probe::inspectCheckpoint(noRepo).downloaded);
    auto escaping = entry;
    escaping.hfRepo = "../x";
    EXPECT_FALSE(probe::inspectCheckpoint(escaping).downloaded);
}

TEST_F(HubCache, TheSummaryHasNoGPUAndBothCheckpointsInOrder) {
    snapshot(pinned_);
    // The summary lists q8 and then bf16, and only q8 has a snapshot in this test.
    const auto s = probe::summary();
    EXPECT_FALSE(s.hasMetalGPU());
    EXPECT_GT(s.unifiedMemoryGB, 0);
    ASSERT_EQ(s.checkpoints.size(), 2u);
    EXPECT_EQ(s.checkpoints[0].precision, MLXModelPrecision::q8);
    EXPECT_TRUE(s.checkpoints[0].downloaded);
    EXPECT_EQ(s.checkpoints[1].precision, MLXModelPrecision::bf16);
    EXPECT_FALSE(s.checkpoints[1].downloaded);
    // roundedGibibytes rounds to the nearest whole GiB with a half rounding up: 35 << 29 bytes is
    // 17.5 GiB and gives 18, while 16 << 30 is exactly 16.
    EXPECT_EQ(probe::roundedGibibytes(35ull << 29), 18);  // 17.5 GiB
    EXPECT_EQ(probe::roundedGibibytes(16ull << 30), 16);
}

}  // namespace
}  // namespace qv::model
