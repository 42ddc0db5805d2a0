/*
 * Starts the studio process and decides whether this start becomes the studio. It collects the
 * files named on the command line and tries to hand them to a studio already answering on the
 * instance socket, returning 0 if one takes them. Otherwise it listens on that socket itself,
 * builds the view model and the shell, and connects quitting to the view model's shutdown. Control
 * then stays in the event loop until the application quits.
 */
#include "app/shell/studio_run.h"

#include <QApplication>
#include <QDir>
#include <QSystemTrayIcon>

#include "app/shell/command_line_paths.h"
#include "app/shell/instance_channel.h"
#include "app/shell/studio_services.h"
#include "app/shell/termination_signals.h"
#include "app/viewmodels/studio_view_model.h"
#include "app/views/canvas_scheme.h"

namespace qv::app {

int runStudio(int argc, char** argv, StudioWindowParts parts) {
    registerCanvasScheme();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    QGuiApplication::setDesktopFileName(QStringLiteral("quorvel-studio"));

    // Qt has taken its own options out of the arguments by now.
    const std::vector<std::filesystem::path> files =
        filesNamedOnCommandLine(QCoreApplication::arguments(), QDir::currentPath().toStdString());
    // With no socket there is no one-instance check and no listening, so every start runs a studio
    // of its own.
    const std::optional<std::filesystem::path> socket = studioInstanceSocket();
    if (socket && sendToRunningInstance(*socket, files))
        return 0;
    StudioInstanceListener listener;
    // Two starts at one moment: the one that lost the race hands over too.
    if (socket && !listener.listen(*socket) && sendToRunningInstance(*socket, files))
        return 0;

    StudioViewModel vm(studioServices());
    TerminationSignals termination;
    QObject::connect(&termination, &TerminationSignals::terminationRequested, &application, &QCoreApplication::quit);
    // Every way of quitting passes through aboutToQuit, so this one connection runs the shutdown
    // for signals, Quit and a closed window alike.
    QObject::connect(&application, &QCoreApplication::aboutToQuit, &vm, [&vm] { vm.shutdown(); });

    StudioShell shell(vm, std::move(parts), QSystemTrayIcon::isSystemTrayAvailable());
    QObject::connect(&listener, &StudioInstanceListener::filesReceived, &shell, &StudioShell::openFiles);
    // The files are handled only once exec() turns the loop; by then the synchronous show below
    // has wired the studio, so startup() runs before they are enqueued.
    shell.openFiles(files);
    shell.openMainWindow();
    return QApplication::exec();
}

}  // namespace qv::app
