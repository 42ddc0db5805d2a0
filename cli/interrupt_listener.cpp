/*
 * Routes SIGINT through an eventfd. The handler only writes a count; a listener thread polls,
 * reads it and runs the callback. The destructor restores the earlier handler before it stops the
 * thread and closes the descriptor.
 */
#include "cli/interrupt_listener.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace qv::CLIActions {
namespace {

// How soon the listener notices that it is no longer wanted.
constexpr int kListenerPollMs = 50;

// The handler's only state: a descriptor it may write to from any thread.
std::atomic<int> interruptEvent{-1};

void onSignal(int) {
    const int fd = interruptEvent.load();
    if (fd >= 0) {
        const std::uint64_t one = 1;
        (void)!::write(fd, &one, sizeof one);
    }
}

}  // namespace

InterruptListener::InterruptListener(std::function<void()> onInterrupt) : onInterrupt_(std::move(onInterrupt)) {
    const int fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (fd < 0)
        return;
    // Published before sigaction, so a signal that arrives right after installation already finds
    // the descriptor.
    interruptEvent = fd;
    struct sigaction action {};
    action.sa_handler = onSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGINT, &action, &previous_);
    listener_ = std::jthread([this, fd](std::stop_token stop) {
        while (!stop.stop_requested()) {
            pollfd waiting{fd, POLLIN, 0};
            if (::poll(&waiting, 1, kListenerPollMs) <= 0)
                continue;
            std::uint64_t count = 0;
            // An eventfd sums its writes, so several quick interrupts are read as one count and
            // call onInterrupt once.
            if (::read(fd, &count, sizeof count) == ssize_t(sizeof count) && count > 0) {
                interrupted_ = true;
                onInterrupt_();
            }
        }
    });
}

InterruptListener::~InterruptListener() {
    const int fd = interruptEvent.load();
    if (fd < 0)
        return;
    ::sigaction(SIGINT, &previous_, nullptr);
    listener_.request_stop();
    listener_.join();
    interruptEvent = -1;
    ::close(fd);
}

void endByInterrupt() {
    std::fflush(nullptr);
    ::signal(SIGINT, SIG_DFL);
    ::raise(SIGINT);
    // Reached only if raising SIGINT with its default action did not end the process. The exit
    // code 130 is the shell's usual code for an interrupt.
    std::_Exit(128 + SIGINT);
}

}  // namespace qv::CLIActions
