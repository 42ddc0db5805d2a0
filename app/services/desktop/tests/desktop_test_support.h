#pragma once
// What the desktop-service tests share: a private runtime folder of their own, waiting on the
// event loop, and running a program while the loop goes on (the clipboard owner must answer).

#include <filesystem>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>

#include "tests/support/scoped_environment.h"
#include "tests/support/scratch_folder.h"

namespace qv::app::testing {

// Runs the event loop until `done` holds or the time is up; whether it held.
template <class Condition>
bool waitUntil(Condition done, int milliseconds = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// A program's standard output, the event loop running while it works.
inline QByteArray outputOf(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    waitUntil([&] { return process.state() == QProcess::NotRunning; });
    return process.readAllStandardOutput();
}

// $XDG_RUNTIME_DIR in a scratch folder, so the private image folder is "<scratch>/run/quorvel".
class PrivateRuntime {
  public:
    PrivateRuntime() : environment_("XDG_RUNTIME_DIR", (scratch_ / "run").string()) {
        std::filesystem::create_directories(scratch_ / "run");
    }
    std::filesystem::path imageFolder() const { return scratch_ / "run" / "quorvel"; }
    const ScratchFolder& scratch() const { return scratch_; }

    // The names in the image folder, sorted.
    std::vector<std::string> images() const {
        std::vector<std::string> names;
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(imageFolder(), ignored))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

  private:
    ScratchFolder scratch_;
    ScopedEnvironment environment_;
};

}  // namespace qv::app::testing
