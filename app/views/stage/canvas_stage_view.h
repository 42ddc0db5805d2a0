#pragma once
// The centre column of the studio's window. From the view model alone it decides what shows: a
// column of banners (engine error, automatic fallback for a missing model, quality review) above
// the stage for the selected session's state (onboarding, the queue, stopped or failure card,
// live progress, the finished result on the web canvas or as code over the hidden canvas), the
// drop target while files are dragged over the window, and at the bottom the toast and the
// telemetry bar. It keeps no conversion state: every action goes to the view model. While shown
// it takes the canvas keys Esc and R.
//
//     auto* stage = new CanvasStageView(vm, window);   // the main window's centre

#include <memory>
#include <optional>

#include <QPointer>
#include <QUuid>
#include <QWidget>

#include "app/views/stage/stage_canvas.h"
#include "app/views/stage/stage_decisions.h"

class QScrollArea;
class QStackedWidget;

namespace qv::app {

class BottomTelemetryBar;
class CanvasKeyMonitor;
class CodePreviewStage;
class DropOverlay;
class EmptyOnboardingStage;
class ErrorBannerView;
class FailedSessionStage;
class MissingModelFallbackBannerView;
class OverlayPresence;
class QAReviewBannerView;
class QueuedSessionStage;
class RegionRetraceHUD;
class StoppedSessionStage;
class StreamingCenterCard;
class StudioViewModel;
class ToastPillView;

class CanvasStageView : public QWidget {
    Q_OBJECT

  public:
    static constexpr int kMinimumWidth = 420;

    // The studio's stage, on the web canvas.
    explicit CanvasStageView(StudioViewModel& vm, QWidget* parent = nullptr);
    // The same on another canvas (tests record what the canvas is given).
    CanvasStageView(StudioViewModel& vm, StageCanvasFactory canvasFactory, QWidget* parent = nullptr);
    ~CanvasStageView() override;

    StageKind stageKind() const { return kind_; }
    double stageWidth() const { return widthTracker_.width(); }

    // The parts, for tests and for the window's focus order.
    ErrorBannerView* errorBanner() const { return errorBanner_; }
    MissingModelFallbackBannerView* missingModelBanner() const { return missingModelBanner_; }
    QAReviewBannerView* qaBanner() const { return qaBanner_; }
    EmptyOnboardingStage* onboarding() const { return onboarding_; }
    FailedSessionStage* failedStage() const { return failed_; }
    QueuedSessionStage* queuedStage() const { return queued_; }
    StoppedSessionStage* stoppedStage() const { return stopped_; }
    StageCanvas* canvas() const { return canvas_.get(); }
    RegionRetraceHUD* regionHUD() const { return hud_; }
    StreamingCenterCard* streamingCard() const { return streamingCard_; }
    CodePreviewStage* codePreview() const { return codePreview_; }
    DropOverlay* dropOverlay() const { return dropOverlay_; }
    ToastPillView* toast() const { return toast_; }
    BottomTelemetryBar* telemetryBar() const { return telemetry_; }
    bool isKeyMonitorInstalled() const;

  protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    void refresh();
    void refreshBanners();
    void refreshStage();
    void refreshCanvas();
    void refreshBottom();
    void layOutStageArea();
    void layOutBottom();
    StageCanvas& ensureCanvas();
    CanvasCallbacks canvasCallbacks();
    void rendererLost(bool reloading);

    StudioViewModel& vm_;
    QPointer<StudioViewModel> vmGuard_;
    StageCanvasFactory canvasFactory_;
    StageWidthTracker widthTracker_;
    StageKind kind_ = StageKind::onboarding;
    std::optional<QUuid> lastSelection_;

    ErrorBannerView* errorBanner_;
    MissingModelFallbackBannerView* missingModelBanner_;
    QAReviewBannerView* qaBanner_;
    QWidget* stageArea_;
    QScrollArea* onboardingScroll_;
    EmptyOnboardingStage* onboarding_;
    QScrollArea* cardScroll_;
    QStackedWidget* cards_;
    FailedSessionStage* failed_;
    QueuedSessionStage* queued_;
    StoppedSessionStage* stopped_;
    std::unique_ptr<StageCanvas> canvas_;
    RegionRetraceHUD* hud_;
    OverlayPresence* hudPresence_;
    StreamingCenterCard* streamingCard_;
    CodePreviewStage* codePreview_ = nullptr;
    DropOverlay* dropOverlay_;
    ToastPillView* toast_;
    OverlayPresence* toastPresence_;
    BottomTelemetryBar* telemetry_;
    std::unique_ptr<CanvasKeyMonitor> keyMonitor_;
};

}  // namespace qv::app
