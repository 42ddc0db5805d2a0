/*
 * Frames events as HTTP chunks and passes them from pushers to one popping writer; push and close
 * wake pop through the condition variable, and after close new pushes are dropped while pop still
 * returns what waits.
 */
#include "services/bridge/sse_events.h"

#include <cstdio>

namespace qv {

std::string sseChunk(const SSEEvent& event) {
    const std::string frame = "event: " + event.name + "\ndata: " + event.json + "\n\n";
    char size[24];
    // The chunk size is the frame's byte count in hex, so a 26-byte frame is announced as "1a".
    std::snprintf(size, sizeof size, "%zx", frame.size());
    return std::string(size) + "\r\n" + frame + "\r\n";
}

void SSEEventQueue::push(SSEEvent event) {
    {
        std::lock_guard guard(mutex_);
        if (closed_)
            return;
        // Only tokens are merged; any other event is appended even past capacity.
        if (event.name == "token" && events_.size() >= capacity_ && events_.back().name == "token") {
            events_.back() = std::move(event);
            return;
        }
        events_.push_back(std::move(event));
    }
    ready_.notify_one();
}

void SSEEventQueue::close() {
    {
        std::lock_guard guard(mutex_);
        closed_ = true;
    }
    ready_.notify_all();
}

std::optional<SSEEvent> SSEEventQueue::pop() {
    std::unique_lock lock(mutex_);
    ready_.wait(lock, [&] { return closed_ || !events_.empty(); });
    if (events_.empty())
        return std::nullopt;
    SSEEvent event = std::move(events_.front());
    events_.pop_front();
    return event;
}

}  // namespace qv
