// The one-instance socket between two starts of the studio: what the first start takes from a
// peer, and what it drops.
#include "app/shell/instance_channel.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <future>

#include <QTest>
#include <gtest/gtest.h>

#include "app/shell/instance_message.h"
#include "tests/support/scratch_folder.h"

namespace qv::app {
namespace {

namespace fs = std::filesystem;
using Paths = std::vector<fs::path>;

// The nobody account, a user other than the test's.
constexpr uid_t kOtherUser = 65534;

sockaddr_un addressOf(const fs::path& socket) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
    return address;
}

// Connects, writes the bytes and closes, as any local program could; false when nobody listens.
bool sendRaw(const fs::path& socket, const QByteArray& bytes) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un address = addressOf(socket);
    bool sent = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    for (qsizetype done = 0; sent && done < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        sent = n > 0;
        done += n;
    }
    ::close(fd);
    return sent;
}

class InstanceChannel : public ::testing::Test {
  protected:
    InstanceChannel() {
        QObject::connect(&listener, &StudioInstanceListener::filesReceived,
                         [this](const Paths& files) { received.push_back(files); });
    }
    // Runs `send` off the GUI thread while the listener's event loop turns, until it is done.
    template <class Send>
    auto whileListening(Send send) {
        auto done = std::async(std::launch::async, send);
        EXPECT_TRUE(QTest::qWaitFor([&] { return done.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
        // The listener reads what is left after the peer went away on a later turn.
        QTest::qWait(50);
        return done.get();
    }

    ScratchFolder scratch;
    fs::path socket = scratch / "studio.socket";
    StudioInstanceListener listener;
    std::vector<Paths> received;
};

TEST_F(InstanceChannel, ASecondStartHandsItsFilesToTheFirst) {
    ASSERT_TRUE(listener.listen(socket));
    const Paths files{"/home/me/drawn.png", "/home/me/logo.webp"};
    EXPECT_TRUE(whileListening([&] { return sendToRunningInstance(socket, files); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }));
    EXPECT_EQ(received, std::vector<Paths>{files});

    // A start naming no file only asks for the window.
    EXPECT_TRUE(whileListening([&] { return sendToRunningInstance(socket, {}); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }));
    EXPECT_TRUE(received[1].empty());
}

TEST_F(InstanceChannel, NobodyListeningMeansThisStartIsTheFirst) {
    EXPECT_FALSE(sendToRunningInstance(socket, {"/a.png"}));
    // A socket file left by a studio that died is taken over.
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    const sockaddr_un address = addressOf(socket);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    EXPECT_FALSE(sendToRunningInstance(socket, {"/a.png"}));
    ASSERT_TRUE(listener.listen(socket));
    EXPECT_TRUE(whileListening([&] { return sendToRunningInstance(socket, {"/a.png"}); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }));
}

TEST_F(InstanceChannel, ASocketAnotherStudioAnswersAtIsNotTakenOver) {
    ASSERT_TRUE(listener.listen(socket));
    StudioInstanceListener late;
    EXPECT_FALSE(late.listen(socket));
    // The first one still answers.
    EXPECT_TRUE(whileListening([&] { return sendToRunningInstance(socket, {"/a.png"}); }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() == 1; }));
}

TEST_F(InstanceChannel, JunkAndOversizedMessagesAreDroppedAndTheNextOneStillCounts) {
    ASSERT_TRUE(listener.listen(socket));
    whileListening([&] { return sendRaw(socket, "\x00\xff junk {"); });
    whileListening([&] { return sendRaw(socket, R"({"open": ["relative.png"]})"); });
    // Over the cap: valid JSON, but more than a mebibyte of it.
    const QByteArray oversized = encodeInstanceMessage({"/" + std::string(kMaxInstanceMessageBytes, 'x')});
    whileListening([&] { return sendRaw(socket, oversized); });
    EXPECT_TRUE(whileListening([&] { return sendToRunningInstance(socket, {"/ok.png"}); }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return received.size() == 2; }));
    // The relative path's message was well formed: it opens nothing but raises the window.
    EXPECT_EQ(received, (std::vector<Paths>{{}, {"/ok.png"}}));
}

TEST_F(InstanceChannel, APeerOfAnotherUserIsRefusedEvenWhenTheSocketIsOpenToIt) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "becoming another user needs root";
    ASSERT_TRUE(listener.listen(socket));
    // The runtime folder is the first guard; here it is opened up so that the peer check alone
    // must hold.
    ::chmod(scratch.path().c_str(), 0755);
    ::chmod(socket.c_str(), 0777);
    const QByteArray message = encodeInstanceMessage({"/tmp/planted.png"});
    const int status = whileListening([&] {
        const pid_t child = ::fork();
        if (child == 0) {
            const bool changed = ::setgid(kOtherUser) == 0 && ::setuid(kOtherUser) == 0;
            ::_exit(changed && sendRaw(socket, message) ? 0 : 1);
        }
        int childStatus = 0;
        ::waitpid(child, &childStatus, 0);
        return childStatus;
    });
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the other user could not reach the socket";
    QTest::qWait(200);
    EXPECT_TRUE(received.empty());
}

}  // namespace
}  // namespace qv::app
