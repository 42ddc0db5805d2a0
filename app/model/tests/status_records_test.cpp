/*
 * Tests the status records for downloads, checkpoints and the bridge. It covers how the download
 * percent is rounded, that a missing local path is left out when written, that records survive a
 * round trip, and that decoding rejects a missing or mistyped key with RecordDecodingError.
 */
#include "app/model/status_records.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "base/json/record_families.h"

namespace qv::app {
namespace {

using nlohmann::json;

TEST(StatusRecords, DownloadPercent) {
    // A total of zero gives 0 instead of dividing by zero, whatever the downloaded count is.
    EXPECT_EQ(downloadPercent(0, 0), 0.0);
    EXPECT_EQ(downloadPercent(5, 0), 0.0);
    // One decimal is kept: 1 of 3 is 33.33…, which becomes 33.3.
    EXPECT_DOUBLE_EQ(downloadPercent(1, 3), 33.3);
    EXPECT_DOUBLE_EQ(downloadPercent(2, 3), 66.7);
    EXPECT_DOUBLE_EQ(downloadPercent(1, 2000), 0.1);  // 0.05 rounds away from zero
    EXPECT_EQ(downloadPercent(7, 7), 100.0);
}

TEST(StatusRecords, CheckpointRowWithoutLocalPath) {
    const auto row = json::parse(R"({"precision":"q8","label":"8-bit","repo":"org/name","revision":"main",
        "size_gb":4.2,"min_ram_gb":16,"downloaded":false,"local_path":null,"active":true})")
                         .get<ModelInfoDTO>();
    EXPECT_EQ(row.localPath, std::nullopt);
    EXPECT_EQ(row.id(), "q8");
    // A null local path reads as absent, and an absent one is left out when written rather than
    // written as null.
    EXPECT_EQ(json(row).count("local_path"), 0u);
    ModelsStatusDTO status{"q8", false, 12.5, {row}};
    EXPECT_EQ(json(status).get<ModelsStatusDTO>(), status);
}

TEST(StatusRecords, BridgeAnswerNeedsAllSevenKeys) {
    const auto body = json::parse(R"({"status":"ok","version":"1.0.0","bridge_enabled":true,"requires_token":true,
        "allow_figma_loopback":false,"precision":"q8","model_loaded":false,"port":47821})");
    const auto status = body.get<BridgeStatusDTO>();
    EXPECT_TRUE(status.requiresToken);
    // Writing the record back gives exactly the seven keys it was read from, so none is dropped or
    // added.
    EXPECT_EQ(json(status).size(), 7u);
    auto missing = body;
    missing.erase("model_loaded");
    EXPECT_THROW(missing.get<BridgeStatusDTO>(), RecordDecodingError);
    auto wrongType = body;
    // An integer is not taken as a bool.
    wrongType["bridge_enabled"] = 1;
    EXPECT_THROW(wrongType.get<BridgeStatusDTO>(), RecordDecodingError);
}

TEST(StatusRecords, DownloadProgressRoundTrip) {
    const ModelDownloadProgressDTO progress{"bf16", "model.safetensors", 1, 3, 10, 30, downloadPercent(10, 30)};
    EXPECT_EQ(json(progress).get<ModelDownloadProgressDTO>(), progress);
    // A body holding only the precision lacks the other required keys.
    EXPECT_THROW(json::parse(R"({"precision":"bf16"})").get<ModelDownloadProgressDTO>(), RecordDecodingError);
}

}  // namespace
}  // namespace qv::app
