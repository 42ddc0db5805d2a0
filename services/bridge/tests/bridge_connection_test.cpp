/*
 * Tests the final-send path of BridgeConnection over a Unix socket pair, along with the
 * ConnectionSlots counter the connection shares. Each connection takes a slot first and is handed
 * the server end, while SocketPair closes only the peer. The open() count of zero at the end shows
 * that every destroyed connection handed its slot back.
 */
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

#include "services/bridge/bridge_connection.h"

namespace qv {
namespace {

struct SocketPair {
    int server = -1;
    int peer = -1;
    SocketPair() {
        int fds[2];
        // SOCK_CLOEXEC keeps both descriptors out of any child process the test starts.
        EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        server = fds[0];
        peer = fds[1];
    }
    ~SocketPair() {
        if (peer >= 0)
            ::close(peer);
    }
    // Everything until the other side ends its output.
    std::string readToEnd() {
        std::string got;
        char buffer[65536];
        ssize_t n;
        while ((n = ::recv(peer, buffer, sizeof buffer, 0)) > 0) got.append(buffer, std::size_t(n));
        return got;
    }
};

// Whatever the socket could not take is left for sendLast, and the output ends only once every
// byte is out; a peer that is gone leaves nothing to send.
TEST(BridgeConnectionTest, LastBytesSentWithoutWaitingLeaveTheRestAndEndTheOutputOnlyWhenAllAreOut) {
    // A limit of four with a callback that does nothing; the three cases take one slot each.
    auto slots = std::make_shared<ConnectionSlots>(4, [] {});
    const std::string small = "HTTP/1.1 200 OK\r\n\r\n";
    // 8 MiB (8 << 20) is meant to be more than the socket takes with no reader, so the non-waiting
    // send has to stop part way.
    std::string large(8 << 20, '\0');
    for (std::size_t i = 0; i < large.size(); ++i) large[i] = char('a' + i % 26);

    {
        SocketPair sockets;
        ASSERT_TRUE(slots->tryTake());
        BridgeConnection connection(sockets.server, slots);
        // A short response is taken whole, so nothing is left and the output is ended at once,
        // which is what lets readToEnd return.
        EXPECT_TRUE(connection.sendLastWithoutWaiting(small).empty());
        EXPECT_EQ(sockets.readToEnd(), small);
    }
    {
        SocketPair sockets;
        ASSERT_TRUE(slots->tryTake());
        BridgeConnection connection(sockets.server, slots);
        const std::string_view rest = connection.sendLastWithoutWaiting(large);
        ASSERT_FALSE(rest.empty());
        ASSERT_LT(rest.size(), large.size());
        // The remainder is a view on the end of the caller's buffer rather than a copy, so large
        // must outlive rest.
        EXPECT_EQ(rest.data() + rest.size(), large.data() + large.size());
        std::string received;
        // sendLast waits until every byte is out, so a reader on another thread must drain the
        // peer for it to return.
        std::thread reader([&] { received = sockets.readToEnd(); });
        EXPECT_TRUE(connection.sendLast(rest));
        reader.join();
        EXPECT_TRUE(received == large);
    }
    {
        SocketPair sockets;
        ASSERT_TRUE(slots->tryTake());
        BridgeConnection connection(sockets.server, slots);
        ::close(sockets.peer);
        sockets.peer = -1;
        // With the peer gone, the remainder comes back empty and a later send reports false.
        EXPECT_TRUE(connection.sendLastWithoutWaiting(large).empty());
        EXPECT_FALSE(connection.send("more"));
    }
    EXPECT_EQ(slots->open(), 0u);
}

// The wake callback runs only when a release frees a slot from the full state. The release from 2
// of 2 wakes; the following release from 1 of 2 does not.
TEST(BridgeConnectionTest, SlotsAreTakenUpToTheLimitAndAFreedOneAtTheLimitWakes) {
    int wakes = 0;
    auto slots = std::make_shared<ConnectionSlots>(2, [&] { ++wakes; });
    EXPECT_TRUE(slots->tryTake());
    EXPECT_TRUE(slots->tryTake());
    EXPECT_FALSE(slots->tryTake());
    EXPECT_TRUE(slots->full());
    slots->release();
    EXPECT_EQ(wakes, 1);
    slots->release();
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(slots->open(), 0u);
}

}  // namespace
}  // namespace qv
