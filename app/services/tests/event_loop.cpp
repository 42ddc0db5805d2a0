/*
 * Registers a gtest global environment that holds one QCoreApplication for the whole test program
 * and supplies loops that pump its events until a condition holds or a time runs out. The
 * environment's SetUp runs before any test, so every helper below finds the application already
 * made, and TearDown destroys it after the last test.
 */
#include "app/services/tests/event_loop.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>

namespace qv::app::testing {
namespace {

class CoreApplication : public ::testing::Environment {
  public:
    // QCoreApplication keeps references to argc and argv, so both live as members beside the
    // application and outlive it.
    void SetUp() override { application_ = std::make_unique<QCoreApplication>(argc_, argv_); }
    void TearDown() override { application_.reset(); }

  private:
    int argc_ = 1;
    char name_[32] = "qv_app_services_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QCoreApplication> application_;
};

// Registered during static initialisation; gtest takes ownership of the environment and calls
// SetUp before the first test.
[[maybe_unused]] ::testing::Environment* const gApplication =
    ::testing::AddGlobalTestEnvironment(new CoreApplication);

}  // namespace

bool processEventsUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        // A timeout records a non-fatal failure and returns false, so callers wrap the call in
        // ASSERT_TRUE when they cannot go on.
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "waited " << limit.count() << " ms in vain";
            return false;
        }
        // Each turn processes events for at most 20 ms and then sleeps 2 ms, so `done` is checked
        // about every 22 ms at worst.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
    return true;
}

void processEventsFor(std::chrono::milliseconds duration) {
    const auto deadline = std::chrono::steady_clock::now() + duration;
    while (std::chrono::steady_clock::now() < deadline) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(2);
    }
}

}  // namespace qv::app::testing
