#pragma once
// The Engine Telemetry popover of the metrics summary: the candidate's technical label, its
// scores and decode figures, the run's time and memory and, for a routed result, the router's
// choice with its reason. Clicking outside closes it.

#include <functional>
#include <vector>

#include <QFrame>

#include "app/views/stage/telemetry_texts.h"

class QVBoxLayout;

namespace qv::app {

class EngineTelemetryPopover : public QFrame {
    Q_OBJECT

  public:
    explicit EngineTelemetryPopover(QWidget* parent = nullptr);

    void setRows(const std::vector<SpecRow>& rows, const QString& routeReason);
    // Opens above `anchor`, its arrow side towards it.
    void openAt(QWidget* anchor);
    std::function<void()> onClosed;

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    QVBoxLayout* column_;
};

}  // namespace qv::app
