/*
 * Runs the built program's doctor subcommand as a child process and checks the report it prints,
 * line by line or by substring. The Doctor fixture points HOME, HF_HOME and XDG_RUNTIME_DIR at a
 * scratch folder for each test, so each test decides what the report sees. The cases are an empty
 * setup, a cached checkpoint with a user link, a live bridge served from this process, a listener
 * that never replies, a FIFO where the discovery file goes, and a home that is a plain file. A
 * link at /usr/local/bin/quorvel changes the CLI Symlink line, so tests that check that line skip
 * or guard on systemLinkPresent.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/utsname.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <regex>

#include "services/discovery/bridge_discovery.h"
#include "services/bridge/local_bridge_server.h"
#include "model/checkpoint/precision_catalogue.h"
#include "run_process.h"
#include "scripted_hub.h"
#include "tests/support/scoped_environment.h"
#include "tests/support/special_files.h"
#include "tests/support/text_lines.h"

namespace {

namespace fs = std::filesystem;
using qv::model::MLXModelPrecision;
using testing::HasSubstr;

// Gives the machine name that the report's Architecture line is expected to print, read through
// uname.
std::string machine() {
    struct utsname names {};
    uname(&names);
    return names.machine;
}

// The error_code overload makes a missing path give a not-found status and false instead of
// throwing. Only the link itself is examined, not what it points at.
bool systemLinkPresent() {
    std::error_code error;
    return fs::is_symlink(fs::symlink_status("/usr/local/bin/quorvel", error));
}

// A home, a hub cache and a runtime folder of the test's own.
class Doctor : public testing::Test {
  protected:
    // This is the path the doctor names for the bridge file, because XDG_RUNTIME_DIR is set to
    // scratch_/run below.
    fs::path bridgeFile() const { return scratch_ / "run" / "quorvel" / "bridge.json"; }

    // Declared before the environment members so that it already exists when their initialisers
    // read its path; members are built in declaration order.
    ScratchFolder scratch_;
    // Each ScopedEnvironment sets one variable while the fixture lives, so the paths in the report
    // land under scratch_.
    ScopedEnvironment home_{"HOME", (scratch_ / "home").c_str()};
    ScopedEnvironment hub_{"HF_HOME", (scratch_ / "hf").c_str()};
    ScopedEnvironment runtime_{"XDG_RUNTIME_DIR", (scratch_ / "run").c_str()};
};

TEST_F(Doctor, ReportsAnInstallationWithNothingInstalled) {
    // A system-wide link would be reported on the CLI Symlink line instead of the not-installed
    // text expected below.
    if (systemLinkPresent())
        GTEST_SKIP() << "/usr/local/bin/quorvel is installed on this machine";
    const auto report = runQuorvel({"doctor"}, scratch_.path());
    ASSERT_EQ(report.exitCode, 0) << report.err;
    EXPECT_EQ(report.err, "");
    const std::vector<std::string> got = linesOf(report.out);
    // Exactly eleven lines: the title, eight status lines and one line per checkpoint precision.
    ASSERT_EQ(got.size(), 11u) << report.out;
    EXPECT_EQ(got[0], "Quorvel Native Diagnostics");
    EXPECT_EQ(got[1], "  Architecture:        " + machine());
    // Memory must be a whole number of GB with no leading zero, so a report of 0 GB fails.
    EXPECT_TRUE(std::regex_match(got[2], std::regex("  Memory:              [1-9][0-9]* GB"))) << got[2];
    EXPECT_EQ(got[3], "  GPU:                 none (CPU backend)");
    EXPECT_EQ(got[4], "  Resources:           " +
                          (fs::canonical(QUORVEL_EXECUTABLE).parent_path() / "quorvel-resources").string());
    EXPECT_TRUE(std::regex_match(got[5], std::regex("  quorvel-vec:     v[0-9.]+ \\(.+\\)"))) << got[5];
    EXPECT_TRUE(std::regex_match(
        got[6],
        std::regex("  Tensor Layer:        quorvel tensor layer v[0-9.]+ on OpenBLAS [0-9.]+ \\(.+\\)")))
        << got[6];
    // With nothing listening, the line reads offline and shows the discovery file path from
    // bridgeFile.
    EXPECT_EQ(got[7], "  Daemon Bridge:       offline (" + bridgeFile().string() + ")");
    EXPECT_EQ(got[8], "  CLI Symlink:         not installed (run quorvel install-cli)");
    // Both precisions are listed, Q8 first, each with its hub repository id and "not downloaded",
    // because the hub cache is empty.
    EXPECT_EQ(got[9], "  Checkpoint [Q8]:   " + qv::model::huggingFaceRepoID(MLXModelPrecision::q8) +
                          " -> not downloaded");
    EXPECT_EQ(got[10], "  Checkpoint [BF16]:   " + qv::model::huggingFaceRepoID(MLXModelPrecision::bf16) +
                           " -> not downloaded");
}

TEST_F(Doctor, ShowsCachedCheckpointsAndEveryLinkAsStored) {
    // Only BF16 is placed in the cache, so only its line should change to cached.
    writeScriptedHub(scratch_ / "hf", {MLXModelPrecision::bf16});
    fs::create_directories(scratch_ / "home/.local/bin");
    // The relative target does not exist; the output must still show it as stored rather than
    // resolved.
    fs::create_symlink("../../elsewhere/quorvel", scratch_ / "home/.local/bin/quorvel");
    const auto report = runQuorvel({"doctor"}, scratch_.path());
    ASSERT_EQ(report.exitCode, 0) << report.err;
    // A cached checkpoint is reported by its snapshot folder: hub, then the cache directory name,
    // then snapshots, then the pinned revision.
    const fs::path snapshot = scratch_ / "hf/hub" / qv::model::cacheDirectoryName(MLXModelPrecision::bf16) /
                              "snapshots" / qv::model::pinnedRevision(MLXModelPrecision::bf16);
    EXPECT_THAT(report.out,
                HasSubstr("  Checkpoint [BF16]:   " + qv::model::huggingFaceRepoID(MLXModelPrecision::bf16) +
                          " -> cached (" + snapshot.string() + ")\n"));
    // The home link's line is looked for anywhere in the output, whether or not a system link
    // exists.
    EXPECT_THAT(report.out,
                HasSubstr((scratch_ / "home/.local/bin/quorvel").string() + " -> ../../elsewhere/quorvel\n"));
    // A system link takes the CLI Symlink line, so the home link is checked there only when there
    // is no system link.
    if (!systemLinkPresent()) {
        EXPECT_THAT(report.out,
                    HasSubstr("  CLI Symlink:         " + (scratch_ / "home/.local/bin/quorvel").string() +
                              " -> ../../elsewhere/quorvel\n"));
    }
}

TEST_F(Doctor, ReportsARunningBridge) {
    qv::LocalBridgeServerConfig config;
    // The expected precision=q8 comes from this argument, and no model is passed, which matches
    // the model_loaded=false the test expects.
    config.orchestrator = std::make_shared<qv::NativePipelineOrchestrator>(nullptr, "q8");
    config.bridgeFileURL = bridgeFile();
    qv::LocalBridgeServer server(std::move(config));
    // Port 0 lets the system choose a free port, which start returns for building the expected
    // URL.
    const std::uint16_t port = server.start(0);
    // The server runs inside this test process, so the report must carry this process's pid.
    const auto report = runQuorvel({"doctor"}, scratch_.path());
    EXPECT_EQ(report.exitCode, 0) << report.err;
    EXPECT_THAT(report.out,
                HasSubstr("  Daemon Bridge:       online @ http://127.0.0.1:" + std::to_string(port) +
                          " (pid=" + std::to_string(::getpid()) + ", model_loaded=false, precision=q8)\n"));
}

TEST_F(Doctor, ABridgeThatNeverAnswersIsOfflineWithinTheProbesLimit) {
    // A listener that accepts into its backlog and never answers, named by a discovery file that
    // passes every check (a live pid, a private file).
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // A zeroed address with port 0, so bind takes any free loopback port.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Connections complete into the backlog of 4 but are never accepted, so the doctor's request
    // gets no reply.
    ASSERT_EQ(::listen(listener, 4), 0);
    // getsockname reports the port that bind chose.
    socklen_t length = sizeof address;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    const int port = ntohs(address.sin_port);
    // The port goes in both as a field and inside the loopback URL, so both lead to the silent
    // listener.
    qv::BridgeDiscovery::writeBridgeFile(
        bridgeFile(), {"127.0.0.1", port, qv::BridgeDiscovery::loopbackURL(port), "", ::getpid(), "1.0.0"});

    // The timing covers the whole child run, start-up included, which the 6 s bound below allows
    // for.
    const auto started = std::chrono::steady_clock::now();
    const auto report = runQuorvel({"doctor"}, scratch_.path());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - started;
    ::close(listener);
    EXPECT_EQ(report.exitCode, 0) << report.err;
    EXPECT_THAT(report.out, HasSubstr("  Daemon Bridge:       offline (" + bridgeFile().string() + ")\n"));
    // The probe's 1.5 s, and room for starting the program on a busy machine.
    EXPECT_LT(took.count(), 6.0);
}

TEST_F(Doctor, AFIFOInTheDiscoveryFilesPlaceReadsAsOffline) {
    // Creates the runtime folder with owner-only access, 0700, before the FIFO is placed at the
    // bridge file's path.
    fs::create_directories(bridgeFile().parent_path());
    fs::permissions(bridgeFile().parent_path(), fs::perms::owner_all);
    const qv::testing::UnwrittenFifo fifo(bridgeFile());
    const auto report = runQuorvel({"doctor"}, scratch_.path());
    EXPECT_EQ(report.exitCode, 0) << report.err;
    EXPECT_THAT(report.out, HasSubstr("  Daemon Bridge:       offline (" + bridgeFile().string() + ")\n"));
    EXPECT_FALSE(fifo.releasedAReader());
}

TEST_F(Doctor, SucceedsWhenHomeAndTheHubCacheCannotBeUsed) {
    // HOME and HF_HOME will point at a plain file, so no folder can be created beneath either of
    // them.
    scratch_.write("not-a-folder", "");
    ScopedEnvironment home("HOME", (scratch_ / "not-a-folder").c_str());
    ScopedEnvironment hub("HF_HOME", (scratch_ / "not-a-folder").c_str());
    // These inner objects replace the fixture's values for this test alone. With the runtime
    // variable given nullptr, the bridge path expected below falls back under HOME at
    // .local/share/quorvel.
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", nullptr);
    const auto report = runQuorvel({"doctor"}, scratch_.path());
    EXPECT_EQ(report.exitCode, 0) << report.err;
    EXPECT_THAT(report.out,
                HasSubstr("  Daemon Bridge:       offline (" +
                          (scratch_ / "not-a-folder/.local/share/quorvel/bridge.json").string() + ")\n"));
    // One checkpoint line showing "not downloaded" is enough to show that the unusable cache did
    // not stop the report.
    EXPECT_THAT(report.out, HasSubstr(" -> not downloaded\n"));
}

}  // namespace
