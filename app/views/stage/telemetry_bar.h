#pragma once
// The floating footer of the stage. While the selected session is being traced it is the
// streaming footer (stage text, live tokens, elapsed time, Stop); once the session has a result,
// the results bar (candidate pills, route chip, metrics summary with the engine telemetry
// popover, backdrop menu and zoom controls) in one capsule row when that row fits, else in two
// stacked rows; otherwise nothing.

#include <string>
#include <vector>

#include <QWidget>

#include "app/views/stage/material_panel.h"

class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qv::app {

class BackdropMenuButton;
class BusySpinner;
class CandidatePill;
class ElapsedTimeLabel;
class ElidedLabel;
class EngineTelemetryPopover;
class RouteChip;
class StudioViewModel;
class ZoomControls;
struct CompleteResultDTO;
struct SessionItem;

class StreamingFooter : public MaterialPanel {
    Q_OBJECT

  public:
    StreamingFooter(StudioViewModel& vm, QWidget* parent = nullptr);
    void refresh();
    bool showsTokenFigures() const;

  private:
    StudioViewModel& vm_;
    BusySpinner* spinner_;
    ElidedLabel* stage_;
    QWidget* tokenSeparator_;
    QLabel* tokens_;
    QLabel* rate_;
    ElapsedTimeLabel* elapsed_;
    QPushButton* stop_;
};

// One of the two layouts of the results bar.
class ResultsBarLayout : public MaterialPanel {
    Q_OBJECT

  public:
    ResultsBarLayout(StudioViewModel& vm, bool stacked, QWidget* parent = nullptr);
    void refresh(const SessionItem& session, const CompleteResultDTO& result);
    QToolButton* infoButton() const { return info_; }
    const std::vector<CandidatePill*>& pills() const { return pills_; }
    std::function<void()> onInfo;

  private:
    void rebuild(const SessionItem& session, const CompleteResultDTO& result);
    void arrangeSingleRow();
    void arrangeStacked();

    StudioViewModel& vm_;
    bool stacked_;
    std::string structure_;
    QWidget* pillRow_;
    std::vector<CandidatePill*> pills_;
    RouteChip* route_;
    QWidget* metrics_;
    QLabel* match_;
    QLabel* bytes_;
    QLabel* count_;
    QToolButton* info_;
    BackdropMenuButton* backdrop_;
    ZoomControls* zoom_;
    std::vector<QWidget*> separators_;
    bool showsPills_ = false, showsRoute_ = false, showsMetrics_ = false, showsBackdrop_ = false, showsZoom_ = false;
};

class BottomTelemetryBar : public QWidget {
    Q_OBJECT

  public:
    enum class Content { none, streaming, singleRow, stacked };

    BottomTelemetryBar(StudioViewModel& vm, QWidget* parent = nullptr);

    void setAvailableWidth(double width);
    void refresh();
    Content content() const { return content_; }
    bool showTechSpecs() const { return showTechSpecs_; }
    ResultsBarLayout* singleRow() const { return single_; }
    ResultsBarLayout* stacked() const { return stacked_; }
    StreamingFooter* streamingFooter() const { return streaming_; }
    EngineTelemetryPopover* popover() const { return popover_; }

    QSize sizeHint() const override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void toggleTechSpecs();
    void layOutContent();

    StudioViewModel& vm_;
    double availableWidth_ = 724;
    Content content_ = Content::none;
    bool showTechSpecs_ = false;
    StreamingFooter* streaming_;
    ResultsBarLayout* single_;
    ResultsBarLayout* stacked_;
    EngineTelemetryPopover* popover_;
};

}  // namespace qv::app
