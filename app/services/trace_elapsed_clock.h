#pragma once
// Counts the seconds of the conversion that is running, for the canvas's elapsed-time label:
// started when a trace starts, stopped when it ends. Used on the GUI thread.

#include <QObject>

namespace qv::app {

class TraceElapsedClock : public QObject {
    Q_OBJECT

  public:
    using QObject::QObject;

    // Seconds since the last start, updated ten times a second while running; after stop() the
    // value of the last update stays.
    virtual double elapsedSeconds() const = 0;
    virtual bool isRunning() const = 0;
    // Counts from zero again; one tick source runs, however often it is started.
    virtual void start() = 0;
    virtual void stop() = 0;

  signals:
    void elapsedChanged();
};

}  // namespace qv::app
