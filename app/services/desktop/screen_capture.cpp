/*
 * Runs an interactive region capture and reports it through a callback. captureScreenRegion tries
 * the desktop portal first when asked and the portal is present, and a portal refusal falls
 * through to captureWithTools. Otherwise captureWithTools runs the first entry of captureTools
 * found on PATH as a QProcess whose last argument is a fresh name in the private image folder.
 * runTool's finish lambda is the one place that checks the file left behind, removes it on failure
 * and calls `done`. The refusals that start no process are posted through later, so they too
 * arrive from the event loop.
 */
#include "app/services/desktop/screen_capture.h"

#include <sys/stat.h>

#include <filesystem>
#include <memory>

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include "app/services/desktop/portal_screenshot.h"
#include "base/files/private_images.h"

namespace qv::app {

namespace fs = std::filesystem;

namespace {

// Posts `done(outcome)` as a zero-delay single shot on the application object, so the callback
// runs from the event loop after the current call has returned; the lambda owns both values by
// move.
void later(std::function<void(IncomingImage)> done, IncomingImage outcome) {
    QTimer::singleShot(0, QCoreApplication::instance(), [done = std::move(done), outcome = std::move(outcome)] {
        done(outcome);
    });
}

// What a tool left: a non-empty regular file of its own (not a link planted in its place).
bool leftCapture(const fs::path& file) {
    // lstat does not follow a symbolic link, so a link at the target name reports as a link and
    // fails S_ISREG; a zero-length file also counts as no capture.
    struct stat status {};
    return ::lstat(file.c_str(), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
}

void runTool(const QString& program, const QStringList& arguments, std::function<void(IncomingImage)> done) {
    fs::path target;
    try {
        // freshName may throw: the message becomes a refused outcome instead of escaping, and
        // later still delivers it from the event loop.
        target = PrivateImages::freshName("quorvel-capture-");
    } catch (const std::exception& error) {
        later(std::move(done), IncomingImage::refused(std::string("Could not capture the screen: ") + error.what()));
        return;
    }
    // Parented to the application object; finish releases it with deleteLater rather than delete
    // because finish runs inside the process's own signal.
    auto* process = new QProcess(QCoreApplication::instance());
    process->setProgram(program);
    // The target is appended after the tool's own arguments, e.g. an entry with {"-s"} runs as
    // `<found path> -s <target>`.
    process->setArguments(QStringList(arguments) << QString::fromStdString(target.string()));
    // All three standard streams go to the null device, so the tool cannot wait on input or fill a
    // pipe nobody reads.
    process->setStandardInputFile(QProcess::nullDevice());
    process->setStandardOutputFile(QProcess::nullDevice());
    process->setStandardErrorFile(QProcess::nullDevice());
    // Exactly one of the two signals ends a run: finished for a tool that started, errorOccurred
    // for one that could not.
    auto finish = [process, target, done = std::move(done)](bool succeeded) {
        process->deleteLater();
        if (succeeded && leftCapture(target)) {
            done(IncomingImage::at(target));
            return;
        }
        // Whatever the tool left (an empty file, a link) is removed; a missing file is no error
        // here, and the caller gets plain nothing, not a warning.
        std::error_code ignored;
        fs::remove(target, ignored);
        done(IncomingImage::none());
    };
    // A crash or a non-zero exit code counts as failure even if a file was written.
    QObject::connect(process, &QProcess::finished, process, [finish](int code, QProcess::ExitStatus status) {
        finish(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [finish](QProcess::ProcessError error) {
        // A crash is followed by finished, so only FailedToStart, after which finished does not
        // come, calls finish; this keeps `done` to one call.
        if (error == QProcess::FailedToStart)
            finish(false);
    });
    process->start();
}

void captureWithTools(std::function<void(IncomingImage)> done) {
    // Tools are tried in captureTools' order and only the first one found runs; if it then fails,
    // the next one is not tried.
    for (const CaptureTool& tool : captureTools()) {
        const QString program = QStandardPaths::findExecutable(tool.program);
        if (!program.isEmpty()) {
            runTool(program, tool.arguments, std::move(done));
            return;
        }
    }
    later(std::move(done), IncomingImage::refused(kNoCaptureToolMessage));
}

}  // namespace

const std::vector<CaptureTool>& captureTools() {
    // Built once, on the first call; every caller gets a reference to the same vector.
    static const std::vector<CaptureTool> tools{
        {"gnome-screenshot", {"-a", "-f"}},
        {"spectacle", {"-b", "-n", "-r", "-o"}},
        {"maim", {"-s"}},
    };
    return tools;
}

void captureScreenRegion(bool usePortal, std::function<void(IncomingImage)> done) {
    // With usePortal false or no portal on the bus, the tools are used directly.
    if (usePortal && PortalScreenshot::available()) {
        // A portal that fails to take the request hands over to the tools.
        PortalScreenshot::request(std::move(done), [](std::function<void(IncomingImage)> rest) {
            captureWithTools(std::move(rest));
        });
        return;
    }
    captureWithTools(std::move(done));
}

}  // namespace qv::app
