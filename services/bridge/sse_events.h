#pragma once
// Server-sent events inside a chunked response, and the queue between a conversion and the
// thread that writes its events, so that the conversion never waits for the client.

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <optional>
#include <string>

namespace qv {

struct SSEEvent {
    std::string name;  // "stage", "token", "complete", "cancelled", "error"
    std::string json;  // one line of compact JSON
};

// "event: <name>\ndata: <json>\n\n" as one HTTP chunk: its length in lower-case hex, CR LF, the
// frame, CR LF.
std::string sseChunk(const SSEEvent& event);
// The zero-length chunk that ends the response.
inline constexpr const char* kLastChunk = "0\r\n\r\n";

// A bounded queue of events. Stage events are few and always kept; once the queue holds its
// capacity, a token event that follows another waiting token event replaces it (a lagging client
// gets the latest counts and preview instead of every one), so memory stays bounded whatever the
// client's pace and events keep their order.
class SSEEventQueue {
  public:
    explicit SSEEventQueue(std::size_t capacity) : capacity_(capacity) {}

    void push(SSEEvent event);
    // No more events will come; pop() returns nothing once the queue is empty.
    void close();
    // Blocks until an event is waiting or the queue is closed and empty.
    std::optional<SSEEvent> pop();

  private:
    std::size_t capacity_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<SSEEvent> events_;
    bool closed_ = false;
};

}  // namespace qv
