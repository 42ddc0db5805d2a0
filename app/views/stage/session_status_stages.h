#pragma once
// The cards the stage shows in place of the canvas for a session without a result: its trace
// failed (the error, with retry, the tracer and, for a model problem, the model settings), it
// waits in the queue (its place and mode, with Cancel), or it was stopped and is queued no more
// (with Trace Again). They read nothing themselves and act only through their callbacks.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include <QWidget>

#include "app/model/interface_enums.h"

class QLabel;
class QPushButton;

namespace qv::app {

class ElidedLabel;

// A centred column of a symbol, a title, a line of detail and a row of buttons.
class SessionStatusCard : public QWidget {
    Q_OBJECT

  public:
    SessionStatusCard(const QString& symbol, const QColor& symbolColour, const QString& title, QWidget* parent);

  protected:
    QPushButton* addButton(const QString& title);

    QLabel* symbol_;
    QLabel* title_;
    ElidedLabel* detail_;
    QWidget* buttons_;
};

struct FailedSessionInputs {
    TraceMode mode = TraceMode::automatic;
    std::string errorMessage;
    std::function<void()> onRetry;
    std::function<void()> onTryPixelTrace;
    std::function<void()> onOpenModelSettings;
};

class FailedSessionStage : public SessionStatusCard {
    Q_OBJECT

  public:
    explicit FailedSessionStage(QWidget* parent = nullptr);
    void setInputs(FailedSessionInputs inputs);

  private:
    FailedSessionInputs inputs_;
    QPushButton* download_;
    QPushButton* retry_;
    QPushButton* tryFacetor_;
};

struct QueuedSessionInputs {
    TraceMode mode = TraceMode::automatic;
    std::optional<std::int64_t> queuePosition;
    std::function<void()> onCancel;
};

// "Position #1 · Accurate mode", or "Accurate mode" for a session not found in the queue.
QString queuedSessionDetail(TraceMode mode, const std::optional<std::int64_t>& queuePosition);

class QueuedSessionStage : public SessionStatusCard {
    Q_OBJECT

  public:
    explicit QueuedSessionStage(QWidget* parent = nullptr);
    void setInputs(QueuedSessionInputs inputs);

  private:
    QueuedSessionInputs inputs_;
};

struct StoppedSessionInputs {
    TraceMode mode = TraceMode::automatic;
    std::function<void()> onTraceAgain;
};

class StoppedSessionStage : public SessionStatusCard {
    Q_OBJECT

  public:
    explicit StoppedSessionStage(QWidget* parent = nullptr);
    void setInputs(StoppedSessionInputs inputs);

  private:
    StoppedSessionInputs inputs_;
};

}  // namespace qv::app
