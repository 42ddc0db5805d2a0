/*
 * Polls a condition between short rounds of event processing and 5 ms waits, so a widget test
 * waits only as long as the work takes.
 */
#include "app/views/testing/event_waiting.h"

#include <QCoreApplication>
#include <QTest>

namespace qv::app::testing {

bool waitFor(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // Checked only after done fails, so a condition that already holds returns true even with
        // a zero limit.
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QTest::qWait(5);
    }
    return true;
}

}  // namespace qv::app::testing
