/*
 * Checks server-sent event framing and queueing. sseChunk wraps one event as a single HTTP chunk
 * sized in lower-case hex. SSEEventQueue keeps every stage event but, once full, replaces the
 * newest queued token event, so a lagging reader still gets the latest token.
 */
#include <gtest/gtest.h>

#include <thread>

#include "services/bridge/sse_events.h"

namespace qv {
namespace {

TEST(SSEEventsTest, AFrameIsOneChunkAnnouncedInLowerCaseHex) {
    const std::string data(60, 'x');
    const std::string chunk = sseChunk({"stage", data});
    // "event: stage\n" (13) + "data: " (6) + 60 + "\n\n" (2) = 81 = 0x51.
    EXPECT_EQ(chunk, "51\r\nevent: stage\ndata: " + data + "\n\n\r\n");
    // 13 + 6 + 234 + 2 = 255 bytes, which is ff in lower-case hex.
    EXPECT_EQ(sseChunk({"token", std::string(234, 'y')}).substr(0, 4), "ff\r\n");
}

TEST(SSEEventsTest, ALaggingClientGetsTheLatestTokenEventAndEveryStage) {
    SSEEventQueue queue(3);
    queue.push({"stage", "s1"});
    queue.push({"token", "t1"});
    queue.push({"token", "t2"});
    queue.push({"token", "t3"});  // full: replaces t2
    queue.push({"stage", "s2"});  // stages are always kept
    queue.push({"token", "t4"});  // follows a stage: kept
    queue.push({"token", "t5"});  // replaces t4
    queue.close();
    std::vector<std::string> seen;
    while (auto event = queue.pop()) seen.push_back(event->json);
    EXPECT_EQ(seen, (std::vector<std::string>{"s1", "t1", "t3", "s2", "t5"}));
}

TEST(SSEEventsTest, BelowCapacityEveryReportIsAnEvent) {
    SSEEventQueue queue(64);
    std::vector<std::string> seen;
    // pop blocks on another thread, and once close is called it returns empty after draining,
    // which ends the loop before join.
    std::thread reader([&] {
        while (auto event = queue.pop()) seen.push_back(event->json);
    });
    // Ten events fit well under a capacity of 64, so none is replaced and their order is kept.
    for (int i = 0; i < 10; ++i) queue.push({"token", std::to_string(i)});
    queue.close();
    reader.join();
    EXPECT_EQ(seen.size(), 10u);
    EXPECT_EQ(seen.front(), "0");
    EXPECT_EQ(seen.back(), "9");
}

}  // namespace
}  // namespace qv
