/*
 * Tests the serve-native command, which runs a local bridge server. Each ServeNative starts the
 * server in the background with its output in files of its own. A test polls that output for the
 * listening line, takes the port from it, queries the server with curl, and reads the discovery
 * file the server writes under XDG_RUNTIME_DIR/quorvel. terminate then sends SIGTERM and collects
 * the exit code. The fixture sets XDG_RUNTIME_DIR and HF_HOME before any server starts, so the
 * children inherit both.
 */
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include <nlohmann/json.hpp>

#include "base/imaging/image_codec.h"
#include "run_process.h"

namespace {

using namespace std::chrono_literals;

// A serve-native process of its own, stopped by SIGTERM (then SIGKILL) at the latest when it goes.
class ServeNative {
  public:
    ServeNative(const std::vector<std::string>& options, const std::filesystem::path& folder)
        : out_(folder / ("serve-" + std::to_string(++count_) + ".out")), err_(out_.string() + ".err") {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Unlike spawnProcess there is no change of folder, and the child is not waited for here.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&actions, 2, err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::vector<std::string> words{QUORVEL_EXECUTABLE, "serve-native"};
        words.insert(words.end(), options.begin(), options.end());
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        posix_spawn(&pid_, QUORVEL_EXECUTABLE, &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
    }
    ~ServeNative() {
        // The process is killed only when terminate has not already collected it, so a process id
        // the system has reused after collection is never signalled.
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // The listening line; empty when none came within the wait.
    std::string firstLine() {
        // Polls up to 200 times at 50 ms, a wait of about 10 seconds.
        for (int tries = 0; tries < 200; ++tries) {
            const std::string out = ScratchFolder::read(out_);
            if (const auto end = out.find('\n'); end != std::string::npos)
                return out.substr(0, end);
            std::this_thread::sleep_for(50ms);
        }
        return {};
    }
    std::string err() const { return ScratchFolder::read(err_); }
    // The exit code after SIGTERM, or -1 when the process did not end within the wait.
    int terminate() {
        ::kill(pid_, SIGTERM);
        for (int tries = 0; tries < 200; ++tries) {
            int status = 0;
            // WNOHANG makes waitpid return at once while the process still runs, so the loop can
            // keep polling within its limit.
            if (::waitpid(pid_, &status, WNOHANG) == pid_) {
                // The process has been collected; the destructor must not signal its process id
                // again.
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(50ms);
        }
        return -1;
    }

  private:
    static inline int count_ = 0;
    std::filesystem::path out_, err_;
    pid_t pid_ = -1;
    bool exited_ = false;
};

std::string curlOutput(const std::string& command) {
    // pclose is the deleter, so the pipe is closed and the shell waited for on every return path.
    // When popen fails, the loop below does not run and the result is empty.
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string out;
    char buffer[4096];
    while (pipe && std::fgets(buffer, sizeof buffer, pipe.get())) out += buffer;
    return out;
}

std::string portOf(const std::string& line) {
    const auto colon = line.find("127.0.0.1:");
    return colon == std::string::npos ? "" : line.substr(colon + 10, line.find(' ', colon) - colon - 10);
}

class ServeNativeTest : public testing::Test {
  protected:
    void SetUp() override {
        // Set in this process so that children started with environ inherit them; the 1 overwrites
        // any value already present.
        setenv("XDG_RUNTIME_DIR", scratch.path().c_str(), 1);
        setenv("HF_HOME", (scratch.path() / "hub").c_str(), 1);
    }
    void TearDown() override {
        // Removed so later tests do not see paths inside a scratch folder that no longer exists.
        unsetenv("XDG_RUNTIME_DIR");
        unsetenv("HF_HOME");
    }
    nlohmann::json discovery() const { return nlohmann::json::parse(ScratchFolder::read(file)); }

    ScratchFolder scratch;
    // Declared after scratch so its path is ready; this is where a server publishes its discovery
    // file.
    std::filesystem::path file = scratch.path() / "quorvel" / "bridge.json";
};

TEST_F(ServeNativeTest, WithoutATokenItWarnsServesAndRemovesItsFileOnSIGTERM) {
    ServeNative serve({"--no-token", "--port", "0"}, scratch.path());
    const std::string line = serve.firstLine();
    const std::string port = portOf(line);
    EXPECT_EQ(line, "Quorvel Native LocalBridgeServer listening on http://127.0.0.1:" + port +
                        " precision=q8 token=<none>");
    EXPECT_NE(serve.err().find("Warning:"), std::string::npos);
    ASSERT_TRUE(std::filesystem::exists(file));
    // With --no-token the discovery file records an empty token.
    EXPECT_EQ(discovery()["token"], "");
    EXPECT_EQ(std::to_string(discovery()["port"].get<int>()), port);

    const std::string base = "curl -s http://127.0.0.1:" + port;
    const auto answer = nlohmann::json::parse(curlOutput(base + "/health"));
    EXPECT_EQ(answer["status"], "ok");
    EXPECT_EQ(answer["model_loaded"], false);
    EXPECT_EQ(answer["precision"], "q8");
    EXPECT_TRUE(answer.contains("device"));
    // Host and Origin checks stay without a token.
    EXPECT_EQ(curlOutput(base + "/health -o /dev/null -w '%{http_code}' -H 'Host: evil.example'"), "400");

    EXPECT_EQ(serve.terminate(), 0);
    // A clean exit on SIGTERM also removes the discovery file.
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(ServeNativeTest, TheLineNeverShowsTheTokenAndASecondInstanceTakesAnotherPort) {
    ServeNative first({"--precision", "bf16", "--port", "0"}, scratch.path());
    const std::string line = first.firstLine();
    const std::string token = discovery()["token"];
    // Without --no-token a 32-character token is created and written to the discovery file.
    ASSERT_EQ(token.size(), 32u);
    EXPECT_EQ(line.find(token), std::string::npos);
    // In place of the token, the line names the file that holds it.
    EXPECT_NE(line.find(" precision=bf16 token=<in " + file.string() + ">"), std::string::npos) << line;

    // The second server asks for the port the first already holds and must still start, on another
    // port.
    ServeNative second({"--port", portOf(line)}, scratch.path());
    const std::string secondLine = second.firstLine();
    EXPECT_FALSE(portOf(secondLine).empty());
    EXPECT_NE(portOf(secondLine), portOf(line));
    EXPECT_EQ(second.terminate(), 0);
    EXPECT_EQ(first.terminate(), 0);
}

TEST_F(ServeNativeTest, ConvertHandsItsImageToTheRunningBridge) {
    qv::RGBAImage image{std::vector<std::uint8_t>(24 * 24 * 4, 255), 24, 24};
    // The top 12 of the 24 rows get a green channel of 40 on white, giving the picture two
    // colours.
    for (int i = 0; i < 24 * 12; ++i) image.pixels[std::size_t(i) * 4 + 1] = 40;
    const auto png = qv::ImageCodec::encodePNG(image);
    scratch.write("logo.png", std::string(png.begin(), png.end()));
    ServeNative serve({"--port", "0"}, scratch.path());
    ASSERT_FALSE(serve.firstLine().empty());

    const ProcessResult viaBridge =
        runQuorvel({"convert", "logo.png", "-o", "out.svg", "--mode", "facetor"}, scratch.path());
    ASSERT_EQ(viaBridge.exitCode, 0) << viaBridge.err;
    // rfind with a start position of 0 matches only at the beginning, so this checks that the
    // output starts with the text.
    EXPECT_EQ(viaBridge.out.rfind("Saved " + (scratch / "out.svg").string() + " (", 0), 0u) << viaBridge.out;
    EXPECT_NE(viaBridge.out.find(" · winner=facetor · daemon=yes · SSIM="), std::string::npos)
        << viaBridge.out;
    EXPECT_NE(ScratchFolder::read(scratch / "out.svg").find("<svg"), std::string::npos);

    const ProcessResult local = runQuorvel(
        {"convert", "logo.png", "-o", "out.svg", "--mode", "facetor", "--no-daemon"}, scratch.path());
    EXPECT_NE(local.out.find(" · daemon=no · "), std::string::npos) << local.out;
    EXPECT_EQ(serve.terminate(), 0);
}

TEST_F(ServeNativeTest, AnUnknownPrecisionEndsBeforeAnythingStarts) {
    // An unknown precision ends the command with exit code 1 before any discovery file is written.
    const ProcessResult result = runQuorvel({"serve-native", "--precision", "fp4"}, scratch.path());
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_FALSE(std::filesystem::exists(file));
}

}  // namespace
