#pragma once
// SIGTERM and SIGINT end the studio the orderly way: the handler only writes a byte into a pipe
// (the one thing a signal handler may safely do), and the GUI thread, woken by the pipe, emits
// `terminationRequested()` so that the application quits and its full shutdown runs.

#include <QObject>

class QSocketNotifier;

namespace qv::app {

class TerminationSignals : public QObject {
    Q_OBJECT

  public:
    // Installs the handlers for the object's lifetime; one object per process.
    explicit TerminationSignals(QObject* parent = nullptr);
    ~TerminationSignals() override;

  signals:
    void terminationRequested();

  private:
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace qv::app
