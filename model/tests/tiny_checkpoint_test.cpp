/*
 * Checks the folders that writeTinyCheckpoint produces. Every well-formed precision and sharding
 * loads into a model of its own config. Each listed defect fails with a message naming its cause,
 * and special files in place of real ones fail as non-regular. A hub-style cache is found through
 * its links. Each case writes to its own subfolder of the scratch directory.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <optional>
#include <nlohmann/json.hpp>

#include "model/checkpoint/runtime_probe.h"
#include "model/tensor/safetensors.h"
#include "model/tessaly_svg_model.h"
#include "model/tensor/tests/scratch_directory.h"
#include "model/tokenizer/byte_level_tokenizer.h"
#include "model/weights/checkpoint_files.h"
#include "model/weights/tiny_checkpoint.h"
#include "tests/support/special_files.h"

namespace qv::model {
namespace {

namespace fs = std::filesystem;
using Defect = TinyCheckpointDefect;

// The fixture adds nothing beyond the scratch directory `dir_`.
class TinyCheckpoint : public testing::ScratchDirectory {};

TEST_F(TinyCheckpoint, EveryCompleteFormLoadsIntoAModelOfItsConfiguration) {
    struct Case {
        MLXModelPrecision precision;
        bool sharded;
    };
    // All four combinations of precision and single versus sharded weights.
    for (const Case c : {Case{MLXModelPrecision::bf16, false}, Case{MLXModelPrecision::q8, false},
                         Case{MLXModelPrecision::bf16, true}, Case{MLXModelPrecision::q8, true}}) {
        SCOPED_TRACE(rawValue(c.precision) + (c.sharded ? " sharded" : " single"));
        // Each case gets its own folder, so the cases do not overwrite one another.
        const fs::path folder = dir_ / (rawValue(c.precision) + (c.sharded ? "-sharded" : ""));
        writeTinyCheckpoint(folder, {c.precision, c.sharded});
        EXPECT_TRUE(MLXRuntimeProbe::isSnapshotComplete(folder));
        const auto config = TessalySVGModelConfig::load(folder);
        // Compared through the encoding, so every written field has to round-trip to
        // tinyModelConfig.
        EXPECT_EQ(encodeModelConfig(config), encodeModelConfig(tinyModelConfig(c.precision)));
        TessalySVGModel model(config);
        EXPECT_NO_THROW(model.loadWeights(folder, c.precision));
        // 1060 is the fixed prompt length: BOS, 1057 image tokens, " SVG" and ":".
        EXPECT_EQ(ByteLevelTokenizer(folder / "tokenizer.json").promptTokenIDs.size(), 1060u);
    }
}

TEST_F(TinyCheckpoint, BrokenFormsFailNamingWhatIsWrong) {
    struct Case {
        const char* name;
        TinyCheckpointOptions options;
        std::string message;  // the whole message, or a part of it naming the file
        // The probe's expected verdict: a truncated shard or bad header passes the probe and fails
        // only on loading, while a slash in a shard name or a missing shard fails the probe as
        // well.
        bool complete;
    };
    const Case cases[] = {
        {"shard name with a folder", {MLXModelPrecision::bf16, true, Defect::shardNameWithSlash},
         "Invalid safetensors index: Unexpected shard name: sub/model-00001-of-00002.safetensors", false},
        {"tensor no shard holds", {MLXModelPrecision::q8, true, Defect::unlistedTensor},
         "Checkpoint tensor mismatch: Loaded tensor keys do not match weight_map.", true},
        {"truncated shard", {MLXModelPrecision::bf16, true, Defect::truncatedShard},
         "model-00001-of-00002.safetensors", true},
        {"bad header", {MLXModelPrecision::q8, false, Defect::badHeader}, "model.safetensors", true},
        {"missing shard", {MLXModelPrecision::bf16, true, Defect::missingFile}, "model-00002-of-00002.safetensors",
         false},
    };
    for (const auto& c : cases) {
        const fs::path folder = dir_ / c.name;
        writeTinyCheckpoint(folder, c.options);
        EXPECT_EQ(MLXRuntimeProbe::isSnapshotComplete(folder), c.complete) << c.name;
        // The config is loaded outside the try because every defect leaves config.json intact.
        TessalySVGModel model(TessalySVGModelConfig::load(folder));
        try {
            model.loadWeights(folder, c.options.precision);
            // Reaching this line means the defect went unnoticed.
            ADD_FAILURE() << c.name << " loaded";
        } catch (const std::exception& e) {
            // A substring match, so the message may carry more, such as the full path.
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << c.name << ": " << e.what();
        }
    }
}

// A FIFO or a link to /dev/zero in place of one of the checkpoint's files: loading fails at once,
// naming the file, as for a file that cannot be read.
TEST_F(TinyCheckpoint, SpecialFilesInPlaceOfItsFilesFailAsUnreadableOnes) {
    for (const std::string name : {"config.json", "tokenizer.json", "model.safetensors"}) {
        for (const bool fifo : {true, false}) {
            const fs::path folder = dir_ / (name + (fifo ? "-fifo" : "-zero"));
            writeTinyCheckpoint(folder, {MLXModelPrecision::bf16});
            // The real file is removed before the special file takes its name.
            fs::remove(folder / name);
            // The FIFO helper lives only for this iteration of the loop.
            std::optional<qv::testing::UnwrittenFifo> unwritten;
            if (fifo)
                unwritten.emplace(folder / name);
            else
                qv::testing::linkToEndlessDevice(folder / name);
            try {
                // All three loads share one try, because whichever step reads the replaced file
                // has to throw; the steps before it read intact files.
                TessalySVGModel model(TessalySVGModelConfig::load(folder));
                model.loadWeights(folder, MLXModelPrecision::bf16);
                ByteLevelTokenizer tokenizer(folder / "tokenizer.json");
                ADD_FAILURE() << folder << " loaded";
            } catch (const std::exception& e) {
                EXPECT_NE(std::string(e.what()).find((folder / name).string()), std::string::npos) << e.what();
                // Leaving off the first letter matches both "Not" and "not".
                EXPECT_NE(std::string(e.what()).find("ot a regular file"), std::string::npos) << e.what();
            }
            if (unwritten) {
                // The helper has to report no reader that it needed to release.
                EXPECT_FALSE(unwritten->releasedAReader()) << folder;
            }
        }
    }
}

TEST_F(TinyCheckpoint, AHubLayoutIsFoundByTheProbeThroughItsLinks) {
    ::setenv("HF_HOME", dir_.c_str(), 1);
    const fs::path snapshot = writeTinyHubCheckpoint(dir_, {MLXModelPrecision::q8, true});
    EXPECT_EQ(MLXRuntimeProbe::resolveCompleteSnapshot(MLXModelPrecision::q8), snapshot);
    const fs::path link = fs::read_symlink(snapshot / "config.json");
    // A relative link two levels up into blobs, as in a hub cache; loading below follows it.
    EXPECT_EQ(link.parent_path(), fs::path("../../blobs"));
    TessalySVGModel model(TessalySVGModelConfig::load(snapshot));
    EXPECT_NO_THROW(model.loadWeights(snapshot, MLXModelPrecision::q8));
}

}  // namespace
}  // namespace qv::model
