/*
 * SIGTERM and SIGINT are turned into a Qt signal through a non-blocking pipe. The handler writes a
 * byte to the write end, and a notifier on the read end drains it and emits. The pipe and the
 * handlers are process-wide, so only one object may exist.
 */
#include "app/shell/termination_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <csignal>

#include <QSocketNotifier>

namespace qv::app {
namespace {

int wakeUpPipe[2] = {-1, -1};
constexpr int kHandledSignals[] = {SIGTERM, SIGINT};

extern "C" void writeWakeUp(int) {
    const int savedErrno = errno;
    const char byte = 1;
    // The pipe is non-blocking: when full, the byte is dropped instead of stalling the handler,
    // and the bytes already queued still wake the notifier.
    [[maybe_unused]] const ssize_t written = ::write(wakeUpPipe[1], &byte, 1);
    errno = savedErrno;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    // On failure, no notifier is made and no handler installed, so the signals keep their default
    // action and the destructor does nothing.
    if (::pipe2(wakeUpPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(wakeUpPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] {
        char drained[16];
        // Reads until the pipe is empty, so several signals arriving together give one emission.
        while (::read(wakeUpPipe[0], drained, sizeof drained) > 0) {
        }
        emit terminationRequested();
    });
    struct sigaction action {};
    action.sa_handler = writeWakeUp;
    sigemptyset(&action.sa_mask);
    // SA_RESTART resumes system calls the signal interrupted instead of failing them with EINTR.
    action.sa_flags = SA_RESTART;
    for (const int signal : kHandledSignals) ::sigaction(signal, &action, nullptr);
}

TerminationSignals::~TerminationSignals() {
    if (notifier_ == nullptr)
        return;
    // Defaults are restored before the pipe closes, so a late signal cannot write to a closed
    // descriptor.
    for (const int signal : kHandledSignals) std::signal(signal, SIG_DFL);
    delete notifier_;
    ::close(wakeUpPipe[0]);
    ::close(wakeUpPipe[1]);
    wakeUpPipe[0] = wakeUpPipe[1] = -1;
}

}  // namespace qv::app
