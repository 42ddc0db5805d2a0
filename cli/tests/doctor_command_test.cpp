#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <regex>

#include "model/checkpoint/precision_catalogue.h"
#include "run_process.h"
#include "scoped_environment.h"
#include "scripted_hub.h"
#include "text_lines.h"

namespace {

namespace fs = std::filesystem;
using qv::model::MLXModelPrecision;
using testing::HasSubstr;

std::string machine() {
    struct utsname names {};
    uname(&names);
    return names.machine;
}

bool systemLinkPresent() {
    std::error_code error;
    return fs::is_symlink(fs::symlink_status("/usr/local/bin/quorvel", error));
}

// A home, a hub cache and a runtime folder of the test's own.
class Doctor : public testing::Test {
  protected:
    fs::path bridgeFile() const { return scratch_ / "run" / "quorvel" / "bridge.json"; }

    ScratchFolder scratch_;
    ScopedEnvironment home_{"HOME", (scratch_ / "home").c_str()};
    ScopedEnvironment hub_{"HF_HOME", (scratch_ / "hf").c_str()};
    ScopedEnvironment runtime_{"XDG_RUNTIME_DIR", (scratch_ / "run").c_str()};
};

TEST_F(Doctor, ReportsAnInstallationWithNothingInstalled) {
    if (systemLinkPresent())
        GTEST_SKIP() << "/usr/local/bin/quorvel is installed on this machine";
    const auto report = runQuorvel({"doctor"}, scratch_.path());
    ASSERT_EQ(report.exitCode, 0) << report.err;
    EXPECT_EQ(report.err, "");
    const std::vector<std::string> got = linesOf(report.out);
    ASSERT_EQ(got.size(), 11u) << report.out;
    EXPECT_EQ(got[0], "Quorvel Native Diagnostics");
    EXPECT_EQ(got[1], "  Architecture:        " + machine());
    EXPECT_TRUE(std::regex_match(got[2], std::regex("  Memory:              [1-9][0-9]* GB"))) << got[2];
    EXPECT_EQ(got[3], "  GPU:                 none (CPU backend)");
    EXPECT_EQ(got[4], "  Resources:           " +
                          (fs::canonical(QUORVEL_EXECUTABLE).parent_path() / "quorvel-resources").string());
    EXPECT_TRUE(std::regex_match(got[5], std::regex("  quorvel-vec:     v[0-9.]+ \\(.+\\)"))) << got[5];
    EXPECT_TRUE(std::regex_match(
        got[6],
        std::regex("  Tensor Layer:        quorvel tensor layer v[0-9.]+ on OpenBLAS [0-9.]+ \\(.+\\)")))
        << got[6];
    EXPECT_EQ(got[7], "  Daemon Bridge:       offline (" + bridgeFile().string() + ")");
    EXPECT_EQ(got[8], "  CLI Symlink:         not installed (run quorvel install-cli)");
    EXPECT_EQ(got[9], "  Checkpoint [Q8]:   " + qv::model::huggingFaceRepoID(MLXModelPrecision::q8) +
                          " -> not downloaded");
    EXPECT_EQ(got[10], "  Checkpoint [BF16]:   " + qv::model::huggingFaceRepoID(MLXModelPrecision::bf16) +
                           " -> not downloaded");
}

TEST_F(Doctor, ShowsCachedCheckpointsAndEveryLinkAsStored) {
    writeScriptedHub(scratch_ / "hf", {MLXModelPrecision::bf16});
    fs::create_directories(scratch_ / "home/.local/bin");
    fs::create_symlink("../../elsewhere/quorvel", scratch_ / "home/.local/bin/quorvel");
    const auto report = runQuorvel({"doctor"}, scratch_.path());
    ASSERT_EQ(report.exitCode, 0) << report.err;
    const fs::path snapshot = scratch_ / "hf/hub" / qv::model::cacheDirectoryName(MLXModelPrecision::bf16) /
                              "snapshots" / qv::model::pinnedRevision(MLXModelPrecision::bf16);
    EXPECT_THAT(report.out,
                HasSubstr("  Checkpoint [BF16]:   " + qv::model::huggingFaceRepoID(MLXModelPrecision::bf16) +
                          " -> cached (" + snapshot.string() + ")\n"));
    EXPECT_THAT(report.out,
                HasSubstr((scratch_ / "home/.local/bin/quorvel").string() + " -> ../../elsewhere/quorvel\n"));
    if (!systemLinkPresent()) {
        EXPECT_THAT(report.out,
                    HasSubstr("  CLI Symlink:         " + (scratch_ / "home/.local/bin/quorvel").string() +
                              " -> ../../elsewhere/quorvel\n"));
    }
}

TEST_F(Doctor, SucceedsWhenHomeAndTheHubCacheCannotBeUsed) {
    scratch_.write("not-a-folder", "");
    ScopedEnvironment home("HOME", (scratch_ / "not-a-folder").c_str());
    ScopedEnvironment hub("HF_HOME", (scratch_ / "not-a-folder").c_str());
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", nullptr);
    const auto report = runQuorvel({"doctor"}, scratch_.path());
    EXPECT_EQ(report.exitCode, 0) << report.err;
    EXPECT_THAT(report.out,
                HasSubstr("  Daemon Bridge:       offline (" +
                          (scratch_ / "not-a-folder/.local/share/quorvel/bridge.json").string() + ")\n"));
    EXPECT_THAT(report.out, HasSubstr(" -> not downloaded\n"));
}

}  // namespace
