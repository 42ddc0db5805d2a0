/*
 * Builds the stage column once, then on each change of the view model recomputes which parts show
 * and what they hold. refresh runs the banners, the stage cards, the canvas and the bottom row in
 * that order, then places the stage area's overlapping layers by hand, because StageArea has no
 * layout. The web canvas is created on first need and kept, hidden, when the stage leaves a vector
 * state. The code preview is created on entering code mode and deleted on leaving it. Callbacks
 * from the canvas reach the view model a turn later through a guarded zero-delay timer.
 */
#include "app/views/stage/canvas_stage_view.h"

#include <functional>

#include <QPainter>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "app/viewmodels/studio_view_model.h"
#include "app/views/accessibility_theme.h"
#include "app/views/stage/canvas_banners.h"
#include "app/views/stage/canvas_key_monitor.h"
#include "app/views/stage/code_preview_stage.h"
#include "app/views/stage/onboarding_stage.h"
#include "app/views/stage/overlay_presence.h"
#include "app/views/stage/region_retrace_hud.h"
#include "app/views/stage/session_status_stages.h"
#include "app/views/stage/stage_overlays.h"
#include "app/views/stage/telemetry_bar.h"
#include "app/views/stage/toast_pill_view.h"

namespace qv::app {
namespace {

// The bottom column stands this far in from the stage's bottom and side edges.
constexpr int kBottomInset = 14;
// kSideInset also caps the telemetry bar and the toast: each is at most the view's width minus
// twice this.
constexpr int kSideInset = 18;
constexpr int kBottomSpacing = 8;
// The region HUD stands this far below the canvas's top edge.
constexpr int kHUDTopInset = 12;

const char* const kRegionTooSmall = "Drag a slightly larger area (at least 8\u00d78 px) to re-trace.";
const char* const kRendererReloaded = "The canvas stopped unexpectedly and was reloaded.";
const char* const kRendererGaveUp =
    "The canvas stopped twice within a minute and was not reloaded. Select a session to load it again.";

// The stage area places its layers itself, over one another.
class StageArea : public QWidget {
  public:
    using QWidget::QWidget;
    // The view sets this to relayout the layers; left empty, a resize does nothing.
    std::function<void()> onResize;

  protected:
    void resizeEvent(QResizeEvent*) override {
        if (onResize)
            onResize();
    }
};

QScrollArea* transparentScroll(QWidget* content, QWidget* parent) {
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    // A resizable widget with the horizontal bar off takes the viewport's width and scrolls only
    // vertically.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->viewport()->setAutoFillBackground(false);
    scroll->setWidget(content);
    // The stage's backdrop shows through (setting the widget turned its own fill on).
    content->setAutoFillBackground(false);
    return scroll;
}

}  // namespace

CanvasStageView::CanvasStageView(StudioViewModel& vm, QWidget* parent)
    : CanvasStageView(vm, webStageCanvasFactory(), parent) {}

CanvasStageView::CanvasStageView(StudioViewModel& vm, StageCanvasFactory canvasFactory, QWidget* parent)
    : QWidget(parent), vm_(vm), vmGuard_(&vm), canvasFactory_(std::move(canvasFactory)),
      keyMonitor_(std::make_unique<CanvasKeyMonitor>()) {
    setObjectName(QStringLiteral("canvasStage"));
    setMinimumWidth(kMinimumWidth);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    errorBanner_ = new ErrorBannerView(this);
    missingModelBanner_ = new MissingModelFallbackBannerView(this);
    qaBanner_ = new QAReviewBannerView(this);
    auto* area = new StageArea(this);
    area->setObjectName(QStringLiteral("stageArea"));
    // Resizes of the stage area relayout its layers without a full refresh.
    area->onResize = [this] { layOutStageArea(); };
    stageArea_ = area;
    // The banners start hidden and stack above the stage area in this order. Stretch 1 gives the
    // stage area all the remaining height.
    for (QWidget* banner : std::initializer_list<QWidget*>{errorBanner_, missingModelBanner_, qaBanner_}) {
        banner->hide();
        column->addWidget(banner);
    }
    column->addWidget(stageArea_, 1);

    // Created without a parent; transparentScroll's setWidget reparents it into the scroll area.
    onboarding_ = new EmptyOnboardingStage(vm_);
    onboardingScroll_ = transparentScroll(onboarding_, stageArea_);
    cards_ = new QStackedWidget;
    failed_ = new FailedSessionStage(cards_);
    queued_ = new QueuedSessionStage(cards_);
    stopped_ = new StoppedSessionStage(cards_);
    for (QWidget* card : std::initializer_list<QWidget*>{failed_, queued_, stopped_})
        cards_->addWidget(card);
    cardScroll_ = transparentScroll(cards_, stageArea_);

    hud_ = new RegionRetraceHUD(vm_, stageArea_);
    // The presence slides the HUD in from the top and calls back on each step, so layOutStageArea
    // applies the current slideOffset.
    hudPresence_ = new OverlayPresence(*hud_, OverlayPresence::Edge::top, [this] { layOutStageArea(); });
    streamingCard_ = new StreamingCenterCard(stageArea_);
    streamingCard_->hide();
    dropOverlay_ = new DropOverlay(stageArea_);
    dropOverlay_->hide();

    toast_ = new ToastPillView(this);
    // The toast and telemetry are children of the whole view, not the stage area, so layOutBottom
    // places them against the view's own height.
    toastPresence_ = new OverlayPresence(*toast_, OverlayPresence::Edge::bottom, [this] { layOutBottom(); });
    telemetry_ = new BottomTelemetryBar(vm_, this);
    telemetry_->hide();

    connect(&vm_, &StudioViewModel::changed, this, [this] { refresh(); });
    // Sets every part from the current state before the view is first shown.
    refresh();
}

CanvasStageView::~CanvasStageView() {
    // Takes the application filter off before the members are destroyed.
    keyMonitor_->remove();
}

bool CanvasStageView::isKeyMonitorInstalled() const {
    return keyMonitor_->isInstalled();
}

void CanvasStageView::showEvent(QShowEvent*) {
    // Each show installs a fresh handler and hideEvent removes it, so a hidden stage takes no
    // keys. vmGuard_ lets the handler find the view model gone.
    keyMonitor_->install(canvasKeyHandler(vmGuard_));
}

void CanvasStageView::hideEvent(QHideEvent*) {
    keyMonitor_->remove();
}

void CanvasStageView::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), WCAGStatusColors::stageBackdrop());
}

void CanvasStageView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A width change refreshes everything, because onboarding, code preview, HUD and telemetry are
    // sized from stageWidth(). Any other resize only moves the bottom column.
    if (widthTracker_.take(event->size().width()))
        refresh();
    else
        layOutBottom();
}

void CanvasStageView::refresh() {
    // Computed first because each refresh step reads kind_.
    kind_ = stageKindFor(vm_);
    const SessionItem* session = vm_.selectedSession();
    const std::optional<QUuid> selection = session ? std::optional(session->id) : std::nullopt;
    // A canvas that stopped reloading after repeated renderer deaths tries again for a new
    // selection.
    if (selection != lastSelection_ && canvas_)
        canvas_->retryIfGivenUp();
    lastSelection_ = selection;
    refreshBanners();
    refreshStage();
    refreshCanvas();
    refreshBottom();
    // Runs last, once each step has set which layers show and the canvas may have been created.
    layOutStageArea();
}

void CanvasStageView::refreshBanners() {
    // Inputs are rebuilt only while a message exists. Without one the banner keeps its old inputs
    // but is hidden.
    if (const auto& message = vm_.errorBanner()) {
        ErrorBannerInputs inputs{*message,
                                 [this] { vm_.setErrorBanner(std::nullopt); },
                                 [this] {
                                     vm_.nativeBackend().restart();
                                     vm_.setErrorBanner(std::nullopt);
                                 },
                                 [this] {
                                     vm_.setErrorBanner(std::nullopt);
                                     vm_.openSettings(SettingsTab::models);
                                 },
                                 {}};
        // The facetor retrace acts on the current session, so its button gets an action only when
        // one is selected.
        if (vm_.selectedSession() != nullptr)
            inputs.onUseFacetor = [this] {
                vm_.setErrorBanner(std::nullopt);
                vm_.retraceCurrentSession(TraceMode::facetor);
            };
        errorBanner_->setInputs(std::move(inputs));
    }
    errorBanner_->setVisible(vm_.errorBanner().has_value());

    const SessionItem* missing = missingModelBannerSession(vm_);
    if (missing != nullptr) {
        const QUuid id = missing->id;
        const std::string precision = vm_.activePrecisionLabel();
        // precision is captured by value, and its lower-case form names the download.
        missingModelBanner_->setInputs({precision,
                                        [this, precision] {
                                            vm_.startModelDownload(QString::fromStdString(precision).toLower().toStdString());
                                            vm_.openSettings(SettingsTab::models);
                                        },
                                        [this, id] { vm_.dismissMissingModelFallbackBanner(id); }});
    }
    missingModelBanner_->setVisible(missing != nullptr);

    const SessionItem* review = qaBannerSession(vm_);
    if (review != nullptr) {
        const QUuid id = review->id;
        // The match is scaled by 100: a fraction of 0.913 shows as 91.3.
        qaBanner_->setInputs({100.0 * qaBannerMatch(vm_, *review), qaThresholdPercent(vm_.qaMinSSIM()),
                              [this] { vm_.retraceCurrentSession(TraceMode::accurate); },
                              [this] { vm_.retraceCurrentSession(TraceMode::facetor); },
                              [this, id] { vm_.dismissQABanner(id); }});
    }
    qaBanner_->setVisible(review != nullptr);
}

void CanvasStageView::refreshStage() {
    const SessionItem* session = vm_.selectedSession();
    onboardingScroll_->setVisible(kind_ == StageKind::onboarding);
    if (kind_ == StageKind::onboarding) {
        onboarding_->setAvailableWidth(stageWidth());
        onboarding_->refresh();
    }
    // Failed, queued and stopped share one scroll area and stacked widget; only the matching card
    // is made current.
    const bool card = kind_ == StageKind::failed || kind_ == StageKind::queued || kind_ == StageKind::stopped;
    cardScroll_->setVisible(card);
    if (kind_ == StageKind::failed) {
        failed_->setInputs({session->mode, session->errorMessage.value_or(""),
                            [this, mode = session->mode] { vm_.retraceCurrentSession(mode); },
                            [this] { vm_.retraceCurrentSession(TraceMode::facetor); },
                            [this] { vm_.openSettings(SettingsTab::models); }});
        cards_->setCurrentWidget(failed_);
    } else if (kind_ == StageKind::queued) {
        queued_->setInputs({session->mode, vm_.queuePosition(session->id),
                            [this, id = session->id] { vm_.cancelQueuedSession(id); }});
        cards_->setCurrentWidget(queued_);
    } else if (kind_ == StageKind::stopped) {
        stopped_->setInputs({session->mode, [this, mode = session->mode] { vm_.retraceCurrentSession(mode); }});
        cards_->setCurrentWidget(stopped_);
    }

    const bool running = kind_ == StageKind::running;
    // While running, the centre card shows until the first SVG text is displayed; from then on the
    // canvas shows it.
    const bool showsCard = running && !vm_.displayedSVGText();
    if (showsCard)
        streamingCard_->refresh(vm_);
    streamingCard_->setVisible(showsCard);
    dropOverlay_->setVisible(vm_.isWindowDropTargeted());
    dropOverlay_->raise();
}

void CanvasStageView::refreshCanvas() {
    // The canvas is used only for running and completed sessions.
    const bool activeVector = kind_ == StageKind::running || kind_ == StageKind::completed;
    const bool codeMode = kind_ == StageKind::completed && vm_.canvasMode() == CanvasDisplayMode::code;
    if (activeVector) {
        StageCanvas& canvas = ensureCanvas();
        QWidget* view = canvas.widget();
        view->show();
        // Under the code view the canvas stays loaded but takes neither pointer nor keys.
        view->setAttribute(Qt::WA_TransparentForMouseEvents, codeMode);
        view->setEnabled(!codeMode);
        canvas.setBackdropColour(WCAGStatusColors::stageBackdrop());
        canvas.setInputs(canvasInputsFor(vm_), canvasCallbacks());
    } else if (canvas_) {
        // Hidden but kept, so a later vector state reuses the loaded canvas.
        canvas_->widget()->hide();
    }

    if (codeMode && codePreview_ == nullptr) {
        codePreview_ = new CodePreviewStage(vm_, stageArea_);
        codePreview_->show();
    } else if (!codeMode && codePreview_ != nullptr) {
        delete codePreview_;
        codePreview_ = nullptr;
    }
    if (codePreview_ != nullptr) {
        codePreview_->setAvailableWidth(stageWidth());
        codePreview_->refresh();
        codePreview_->raise();
    }

    // The HUD appears only over a usable canvas with region work going on, and is refreshed only
    // then.
    const bool hudPresent = activeVector && !codeMode &&
                            (vm_.regionSelectMode() || vm_.pendingRegionRect() || vm_.isRetracingRegion());
    if (hudPresent)
        hud_->refresh(stageWidth());
    hudPresence_->setPresent(hudPresent);
    // Stacking order from the top: drop overlay, streaming card, HUD. The canvas was lowered
    // beneath everything when created.
    hud_->raise();
    streamingCard_->raise();
    dropOverlay_->raise();
}

StageCanvas& CanvasStageView::ensureCanvas() {
    if (!canvas_) {
        canvas_ = canvasFactory_(stageArea_);
        canvas_->onRendererLost = [this](bool reloading) { rendererLost(reloading); };
        // Lowered beneath the scroll areas and overlays that already exist in the stage area.
        canvas_->widget()->lower();
    }
    return *canvas_;
}

CanvasCallbacks CanvasStageView::canvasCallbacks() {
    QPointer<CanvasStageView> self(this);
    // Each page message reaches the view model in a task of its own, a turn after it arrived.
    auto later = [self](std::function<void(StudioViewModel&)> call) {
        // self is checked both when scheduling and when the timer fires, since the view may be
        // destroyed in between. With self as the timer's context, the call is also dropped if the
        // view dies first.
        if (self)
            QTimer::singleShot(0, self, [self, call = std::move(call)] {
                if (self)
                    call(self->vm_);
            });
    };
    CanvasCallbacks callbacks;
    callbacks.onZoomMultiplier = [later](double factor) {
        later([factor](StudioViewModel& vm) { vm.applyZoomMultiplier(factor); });
    };
    callbacks.onRegionSelected = [later](const NormalizedRect& region) {
        later([region](StudioViewModel& vm) { vm.selectRegionForRetrace(region); });
    };
    callbacks.onToggleRegionMode = [later](bool on) {
        later([on](StudioViewModel& vm) { vm.setRegionSelectMode(on); });
    };
    callbacks.onRegionTooSmall = [later] {
        later([](StudioViewModel& vm) { vm.showToast(kRegionTooSmall, ToastStyle::info); });
    };
    return callbacks;
}

void CanvasStageView::rendererLost(bool reloading) {
    // A reload is reported with a toast; a canvas that gave up raises the error banner instead.
    if (reloading)
        vm_.showToast(kRendererReloaded, ToastStyle::info);
    else
        vm_.setErrorBanner(std::string(kRendererGaveUp));
}

void CanvasStageView::refreshBottom() {
    if (const auto& notice = vm_.toastNotice()) {
        std::function<void()> onAction;
        // The toast's only action is undoing the last session delete, wired only when the notice
        // has a label.
        if (notice->actionLabel)
            onAction = [this] { vm_.undoLastSessionDelete(); };
        toast_->setInputs(*notice, onAction);
        // The pill takes pointer input only for its button.
        toast_->setAttribute(Qt::WA_TransparentForMouseEvents, !notice->actionLabel.has_value());
    }
    toastPresence_->setPresent(vm_.toastNotice().has_value());

    const bool selected = vm_.selectedSession() != nullptr;
    if (selected) {
        telemetry_->setAvailableWidth(stageWidth() - 2 * kSideInset);
        telemetry_->refresh();
    }
    // Shows only with a selection and something to display.
    telemetry_->setVisible(selected && telemetry_->content() != BottomTelemetryBar::Content::none);
    layOutBottom();
}

void CanvasStageView::layOutStageArea() {
    const QRect area = stageArea_->rect();
    // The full-area layers all share the stage area's rectangle.
    onboardingScroll_->setGeometry(area);
    cardScroll_->setGeometry(area);
    if (canvas_)
        canvas_->widget()->setGeometry(area);
    if (codePreview_ != nullptr)
        codePreview_->setGeometry(area);
    dropOverlay_->setGeometry(area);

    const QSize hud = hud_->sizeHint();
    // Centred horizontally, e.g. a 300 px HUD in an 800 px area sits at x = 250. Subtracting the
    // top shadow margin puts the visible HUD, not its shadow, 12 px down, and slideOffset moves it
    // during the slide.
    hud_->setGeometry(QRect(QPoint((area.width() - hud.width()) / 2,
                                   kHUDTopInset - hud_->shadowMargins().top() + hudPresence_->slideOffset()),
                            hud));
    const QSize card = streamingCard_->sizeHint();
    // Centred both ways in the stage area.
    streamingCard_->setGeometry(QRect(QPoint((area.width() - card.width()) / 2, (area.height() - card.height()) / 2), card));
}

void CanvasStageView::layOutBottom() {
    // bottom climbs as items are placed. For a height of 600 it starts at 586; a 40 px telemetry
    // bar occupies 546 to 586, and bottom becomes 538 for the toast's lower edge.
    int bottom = height() - kBottomInset;
    // Clamped so a view narrower than twice the side inset gives zero room, not a negative width.
    const int room = std::max(0, width() - 2 * kSideInset);
    // isVisibleTo(this) reads the bar's own visibility relative to the view, so it holds even
    // while the view itself is hidden.
    if (telemetry_->isVisibleTo(this)) {
        const QSize bar = telemetry_->sizeHint();
        const int barWidth = std::min(bar.width(), room);
        telemetry_->setGeometry((width() - barWidth) / 2, bottom - bar.height(), barWidth, bar.height());
        bottom -= bar.height() + kBottomSpacing;
        telemetry_->raise();
    }
    const QSize pill = toast_->sizeHint();
    const int pillWidth = std::min(pill.width(), room);
    toast_->setGeometry((width() - pillWidth) / 2, bottom - pill.height() + toastPresence_->slideOffset(), pillWidth,
                        pill.height());
    toast_->raise();
}

}  // namespace qv::app
