/*
 * Implements the set-once stop flag and the directory wake-up group: one inotify instance watches
 * each root, and a reader thread drains its events and sets a dirty flag under a mutex that
 * consumeDirtyFlag reads and clears. stop ends and joins the reader before closing the descriptor,
 * so the thread never reads a closed one. If inotify cannot be created, no thread starts and the
 * flag stays false.
 */
#include "services/batch/watch_wakeups.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

namespace qv {
namespace {

// Directory writes: entries created, removed, renamed in or out, files in it written.
constexpr std::uint32_t kWatchedEvents =
    IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_ATTRIB;
// How soon the reader notices stop().
constexpr int kReaderPollMs = 50;

}  // namespace

void StopFlag::trigger() {
    std::lock_guard guard(lock_);
    stopped_ = true;
}

bool StopFlag::isStopped() const {
    std::lock_guard guard(lock_);
    return stopped_;
}

DirectoryWakeupGroup::DirectoryWakeupGroup(const std::vector<std::filesystem::path>& roots) {
    // Non-blocking, so the drain loop in readEvents returns once the queue is empty instead of
    // waiting.
    inotify_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (inotify_ < 0)
        return;
    // A root counts only if its watch was added; any root the call rejects is skipped.
    for (const auto& root : roots)
        if (::inotify_add_watch(inotify_, root.c_str(), kWatchedEvents | IN_ONLYDIR) >= 0)
            ++watchCount_;
    reader_ = std::jthread([this](std::stop_token stop) { readEvents(stop); });
}

DirectoryWakeupGroup::~DirectoryWakeupGroup() {
    stop();
}

void DirectoryWakeupGroup::readEvents(std::stop_token stop) {
    alignas(inotify_event) char buffer[4096];
    while (!stop.stop_requested()) {
        pollfd waiting{inotify_, POLLIN, 0};
        // Waits at most 50 ms, so a stop request is seen soon; timeouts and poll errors just loop
        // again.
        if (::poll(&waiting, 1, kReaderPollMs) <= 0)
            continue;
        bool any = false;
        // Reads until the queue is empty; the event contents are discarded, since only the fact
        // that something happened matters.
        while (::read(inotify_, buffer, sizeof buffer) > 0)
            any = true;
        if (any) {
            std::lock_guard guard(lock_);
            dirty_ = true;
        }
    }
}

bool DirectoryWakeupGroup::consumeDirtyFlag() {
    std::lock_guard guard(lock_);
    const bool was = dirty_;
    dirty_ = false;
    return was;
}

void DirectoryWakeupGroup::stop() {
    // The reader must stop and be joined before the descriptor below is closed.
    if (reader_.joinable()) {
        reader_.request_stop();
        reader_.join();
    }
    if (inotify_ >= 0) {
        ::close(inotify_);
        inotify_ = -1;
    }
}

}  // namespace qv
