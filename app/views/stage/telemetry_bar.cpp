/*
 * Runs the stage's bottom bar. It shows a streaming footer while the selected session is tracing,
 * a results bar when the session has a result, and nothing otherwise. Two results bars are kept,
 * one single row and one stacked. Both are refreshed every time, and the single row is chosen when
 * its size hint fits the available width. Each results bar rebuilds its layout only when a key
 * built from what it shows changes; otherwise it only updates texts. The info button on either bar
 * toggles a shared telemetry popover, whose own closing clears the toggle.
 */
#include "app/views/stage/telemetry_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/viewmodels/studio_view_model.h"
#include "app/views/byte_size_text.h"
#include "app/views/stage/busy_spinner.h"
#include "app/views/stage/candidate_pill.h"
#include "app/views/stage/elapsed_time_label.h"
#include "app/views/stage/elided_label.h"
#include "app/views/stage/engine_telemetry_popover.h"
#include "app/views/stage/stage_style.h"
#include "app/views/stage/telemetry_controls.h"
#include "app/views/stage/telemetry_texts.h"
#include "app/views/studio_icons.h"

namespace qv::app {
namespace {

// Shared by the streaming footer and both results bars.
constexpr PanelShadow kBarShadow{0.12, 10, 3};

// Figures use the monospaced caption, right-aligned with a minimum width, so their changing digits
// do not shift their neighbours.
QLabel* figureLabel(int minimumWidth, QWidget* parent) {
    QLabel* label = makeStageLabel(QString(), TextStyle::caption, QFont::Normal, secondaryTextColor(), parent);
    label->setFont(stageFont(TextStyle::caption, QFont::Normal, true));
    label->setMinimumWidth(minimumWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QLabel* middleDot(QWidget* parent) {
    return makeStageLabel(QStringLiteral("\u00b7"), TextStyle::caption, QFont::Normal, tertiaryTextColor(), parent);
}

// Only layout items are deleted; widgets held in them stay children of their parent and can be
// added again. Nested layouts are emptied first and then deleted.
void clearLayout(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QLayout* inner = item->layout()) {
            clearLayout(inner);
            delete inner;
            continue;
        }
        delete item;
    }
}

// True only when the selected session is the one being traced.
bool isSelectedAndRunning(const StudioViewModel& vm) {
    const SessionItem* session = vm.selectedSession();
    return session != nullptr && vm.isTracing(session->id);
}

}  // namespace

// ---- streaming footer ----

StreamingFooter::StreamingFooter(StudioViewModel& vm, QWidget* parent)
    : MaterialPanel(Shape::capsule, 0, kBarShadow, parent), vm_(vm) {
    // The capsule has 14 points of horizontal and 8 points of vertical padding. Stop asks the view
    // model to cancel the active job.
    setObjectName(QStringLiteral("streamingFooter"));
    setPadding(14, 8);
    auto* row = new QHBoxLayout(this);
    row->setSpacing(10);
    spinner_ = new BusySpinner(12, this);
    stage_ = new ElidedLabel(1, Qt::ElideRight, this);
    stage_->setFont(stageFont(TextStyle::caption, QFont::Medium));
    // With stretch 1 the stage label takes the width the fixed-size parts leave and elides at the
    // right.
    stage_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    tokenSeparator_ = makeSeparator(Qt::Vertical, 14, this);
    tokens_ = figureLabel(56, this);
    rate_ = figureLabel(64, this);
    // The elapsed label is driven by the view model's trace clock.
    elapsed_ = new ElapsedTimeLabel(vm.traceClock(), this);
    stop_ = new QPushButton(QStringLiteral("Stop"), this);
    stop_->setAccessibleName(stop_->text());
    styleButton(stop_, ButtonLook::bordered, ControlSize::small);
    stop_->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(stop_, &QPushButton::clicked, this, [this] { vm_.cancelActiveJob(); });
    row->addWidget(spinner_);
    row->addWidget(stage_, 1);
    row->addWidget(tokenSeparator_);
    row->addWidget(tokens_);
    row->addWidget(rate_);
    row->addWidget(makeSeparator(Qt::Vertical, 14, this));
    row->addWidget(elapsed_);
    row->addWidget(stop_);
}

bool StreamingFooter::showsTokenFigures() const {
    // Token figures show once any token has arrived, or from the start when a model backend is
    // active.
    return vm_.liveTokens() > 0 || vm_.isModelBackendActive();
}

void StreamingFooter::refresh() {
    const QString stage = QString::fromStdString(vm_.stageLabel());
    // An empty stage label from the view model is shown as "Tracing…".
    stage_->setText(stage.isEmpty() ? QStringLiteral("Tracing\u2026") : stage);
    setLabelColour(stage_, primaryTextColor());
    const bool figures = showsTokenFigures();
    tokenSeparator_->setVisible(figures);
    tokens_->setVisible(figures);
    tokens_->setText(liveTokensText(vm_.liveTokens()));
    // The rate only shows when the token figures show and the rate is above zero; its text is
    // still updated while hidden.
    rate_->setVisible(figures && vm_.liveTPS() > 0);
    rate_->setText(liveRateText(vm_.liveTPS()));
}

// ---- results bar ----

ResultsBarLayout::ResultsBarLayout(StudioViewModel& vm, bool stacked, QWidget* parent)
    : MaterialPanel(stacked ? Shape::roundedRectangle : Shape::capsule, 14, kBarShadow, parent),
      vm_(vm),
      stacked_(stacked) {
    // The stacked bar is a rounded rectangle and the row bar a capsule, both with radius 14; their
    // vertical padding is 8 and 7.
    setObjectName(stacked ? QStringLiteral("resultsBarStacked") : QStringLiteral("resultsBarRow"));
    setPadding(12, stacked ? 8 : 7);
    // The top-level layout starts empty and is filled by rebuild. The arrange functions cast
    // layout() back to the type created here.
    if (stacked) {
        auto* column = new QVBoxLayout(this);
        column->setSpacing(6);
    } else {
        auto* row = new QHBoxLayout(this);
        row->setSpacing(8);
    }
    pillRow_ = new QWidget(this);
    auto* pills = new QHBoxLayout(pillRow_);
    pills->setContentsMargins(0, 0, 0, 0);
    pills->setSpacing(5);
    route_ = new RouteChip(vm_, this);

    metrics_ = new QWidget(this);
    metrics_->setObjectName(QStringLiteral("metricsSummary"));
    auto* metricsRow = new QHBoxLayout(metrics_);
    metricsRow->setContentsMargins(0, 0, 0, 0);
    metricsRow->setSpacing(6);
    match_ = makeStageLabel(QString(), TextStyle::caption, QFont::Medium, primaryTextColor(), metrics_);
    bytes_ = makeStageLabel(QString(), TextStyle::caption, QFont::Normal, secondaryTextColor(), metrics_);
    bytes_->setFont(stageFont(TextStyle::caption, QFont::Normal, true));
    count_ = makeStageLabel(QString(), TextStyle::caption, QFont::Normal, secondaryTextColor(), metrics_);
    count_->setFont(stageFont(TextStyle::caption, QFont::Normal, true));
    info_ = makeSymbolButton(QStringLiteral("info.circle"), QStringLiteral("Show technical engine telemetry"),
                             secondaryTextColor(), 13, metrics_);
    // The tooltip replaces the name set by makeSymbolButton, while the accessible name keeps the
    // longer wording.
    info_->setToolTip(QStringLiteral("Technical engine telemetry"));
    connect(info_, &QToolButton::clicked, this, [this] {
        if (onInfo)
            onInfo();
    });
    // The metrics row reads: match · bytes · shape count, then the info button.
    for (QWidget* w : std::initializer_list<QWidget*>{match_, middleDot(metrics_), bytes_, middleDot(metrics_), count_, info_})
        metricsRow->addWidget(w);

    backdrop_ = new BackdropMenuButton(vm_, this);
    zoom_ = new ZoomControls(vm_, this);
}

void ResultsBarLayout::refresh(const SessionItem& session, const CompleteResultDTO& result) {
    // rebuild runs first so that pills_ has one pill per candidate by position, or none when pills
    // are hidden, before the loop indexes result.candidates.
    rebuild(session, result);
    for (std::size_t i = 0; i < pills_.size(); ++i) {
        const CandidateDTO& candidate = result.candidates[i];
        const auto state = session.candidateStates.find(candidate.name);
        // The session's own state for the candidate takes precedence over the result's metrics. A
        // pill is marked selected when its index equals the session's selected index.
        const double ssim = state != session.candidateStates.end() ? state->second.metrics.ssim : candidate.metrics.ssim;
        const bool winner = candidate.name == result.winnerName;
        pills_[i]->setFace({QString::fromStdString(candidate.displayTitle()), pillMatchText(ssim),
                            pillAccessibleLabel(candidate, ssim, winner),
                            session.selectedCandidateIndex == static_cast<std::int64_t>(i), winner});
    }
    if (result.routeDecision)
        route_->refresh(*result.routeDecision);
    // Without an active candidate the metric texts are left as they were; rebuild has hidden the
    // metrics then.
    if (const CandidateSessionState* state = vm_.activeCandidateState()) {
        match_->setText(metricsMatchText(state->metrics.ssim));
        bytes_->setText(byteSizeText(state->metrics.byteSize));
        count_->setText(shapeCountText(*state));
    }
    backdrop_->refresh();
    zoom_->refresh();
    // The panel is resized so that its size hint reflects the new texts, which BottomTelemetryBar
    // compares with the available width.
    adjustSize();
}

void ResultsBarLayout::rebuild(const SessionItem& session, const CompleteResultDTO& result) {
    const CanvasDisplayMode mode = vm_.canvasMode();
    // Pills show only with two or more candidates; a single candidate has nothing to pick between.
    showsPills_ = result.candidates.size() >= 2;
    showsRoute_ = result.routeDecision.has_value();
    showsMetrics_ = vm_.activeCandidateState() != nullptr;
    showsZoom_ = mode != CanvasDisplayMode::code;
    showsBackdrop_ = mode == CanvasDisplayMode::vector || mode == CanvasDisplayMode::split;

    // The key is the four flags as "0" or "1", then "|name" for each candidate while pills show,
    // for example "1111|a|b". An unchanged key leaves the layout alone, and refresh only updates
    // the contents.
    std::string structure = std::to_string(showsRoute_) + std::to_string(showsMetrics_) + std::to_string(showsZoom_) +
                            std::to_string(showsBackdrop_);
    if (showsPills_)
        for (const CandidateDTO& candidate : result.candidates)
            structure += "|" + candidate.name;
    if (structure == structure_)
        return;
    structure_ = structure;

    std::vector<std::string> names;
    if (showsPills_)
        for (const CandidateDTO& candidate : result.candidates)
            names.push_back(candidate.name);
    // Pills are recreated only when their count changes; the same count with other names reuses
    // them, and refresh rewrites their faces. Pill i always selects candidate index i.
    if (pills_.size() != names.size()) {
        for (CandidatePill* pill : pills_)
            delete pill;
        pills_.clear();
        for (std::size_t i = 0; i < names.size(); ++i) {
            auto* pill = new CandidatePill(pillRow_);
            connect(pill, &CandidatePill::clicked, this,
                    [this, i] { vm_.selectCandidate(static_cast<std::int64_t>(i)); });
            pillRow_->layout()->addWidget(pill);
            pill->show();
            pills_.push_back(pill);
        }
    }
    (void)session;

    // The layout is emptied and the old separators deleted before arranging, so each rebuild
    // starts from bare, still-parented widgets.
    clearLayout(layout());
    for (QWidget* separator : separators_)
        delete separator;
    separators_.clear();
    // The flags set visibility even for widgets the arrangement leaves out of the layout, so those
    // stay hidden.
    pillRow_->setVisible(showsPills_);
    route_->setVisible(showsRoute_);
    metrics_->setVisible(showsMetrics_);
    backdrop_->setVisible(showsBackdrop_);
    zoom_->setVisible(showsZoom_);
    if (stacked_)
        arrangeStacked();
    else
        arrangeSingleRow();
}

// Order: pills | route | metrics, then | backdrop and | zoom. The backdrop is placed only inside
// the zoom branch; since the backdrop needs vector or split mode, zoom is always on when the
// backdrop is.
void ResultsBarLayout::arrangeSingleRow() {
    auto* row = static_cast<QHBoxLayout*>(layout());
    auto separator = [&] {
        QFrame* line = makeSeparator(Qt::Vertical, 14, this);
        // Separators are created after the panel may already be visible, so they must be shown
        // explicitly.
        line->show();
        separators_.push_back(line);
        row->addWidget(line);
    };
    if (showsPills_) {
        row->addWidget(pillRow_);
        separator();
    }
    if (showsRoute_) {
        row->addWidget(route_);
        separator();
    }
    row->addWidget(metrics_);
    if (showsZoom_) {
        if (showsBackdrop_) {
            separator();
            row->addWidget(backdrop_);
        }
        separator();
        row->addWidget(zoom_);
    }
}

void ResultsBarLayout::arrangeStacked() {
    auto* column = static_cast<QVBoxLayout*>(layout());
    // The top row exists only when one of pills, route or zoom shows. The metrics are always added
    // below it, centred, and stay hidden when their flag is off.
    const bool topRow = showsPills_ || showsRoute_ || showsZoom_;
    if (topRow) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        auto separator = [&] {
            QFrame* line = makeSeparator(Qt::Vertical, 12, this);
            line->show();
            separators_.push_back(line);
            row->addWidget(line);
        };
        if (showsPills_)
            row->addWidget(pillRow_);
        if (showsRoute_) {
            if (showsPills_)
                separator();
            row->addWidget(route_);
        }
        if (showsZoom_) {
            // A separator comes before the zoom group only when pills or the route precede it, and
            // one comes between backdrop and zoom.
            if (showsPills_ || showsRoute_)
                separator();
            if (showsBackdrop_) {
                row->addWidget(backdrop_);
                separator();
            }
            row->addWidget(zoom_);
        }
        column->addLayout(row);
        // The inner row is centred as a whole rather than stretched across the panel.
        column->setAlignment(row, Qt::AlignHCenter);
    }
    column->addWidget(metrics_, 0, Qt::AlignHCenter);
}

// ---- the bar ----

BottomTelemetryBar::BottomTelemetryBar(StudioViewModel& vm, QWidget* parent) : QWidget(parent), vm_(vm) {
    // All three panels start hidden; the first refresh decides which one shows.
    setObjectName(QStringLiteral("telemetryBar"));
    setAttribute(Qt::WA_TranslucentBackground);
    streaming_ = new StreamingFooter(vm_, this);
    single_ = new ResultsBarLayout(vm_, false, this);
    stacked_ = new ResultsBarLayout(vm_, true, this);
    popover_ = new EngineTelemetryPopover(this);
    // When the popover closes itself, the flag is cleared so the next info click opens it again
    // instead of closing it.
    popover_->onClosed = [this] { showTechSpecs_ = false; };
    single_->onInfo = [this] { toggleTechSpecs(); };
    stacked_->onInfo = [this] { toggleTechSpecs(); };
    for (QWidget* content : std::initializer_list<QWidget*>{streaming_, single_, stacked_})
        content->hide();
}

// An unchanged width skips the refresh; any other change, however small, triggers one.
void BottomTelemetryBar::setAvailableWidth(double width) {
    if (width == availableWidth_)
        return;
    availableWidth_ = width;
    refresh();
}

void BottomTelemetryBar::toggleTechSpecs() {
    showTechSpecs_ = !showTechSpecs_;
    refresh();
}

// The hint follows the content last chosen by refresh; with nothing shown it is 0×0.
QSize BottomTelemetryBar::sizeHint() const {
    switch (content_) {
        case Content::streaming: return streaming_->sizeHint();
        case Content::singleRow: return single_->sizeHint();
        case Content::stacked: return stacked_->sizeHint();
        case Content::none: break;
    }
    return {0, 0};
}

void BottomTelemetryBar::refresh() {
    const SessionItem* session = vm_.selectedSession();
    Content content = Content::none;
    ResultsBarLayout* shown = nullptr;
    // Tracing takes precedence over a result, so a session being traced again shows the footer
    // even if it has an older result.
    if (isSelectedAndRunning(vm_)) {
        content = Content::streaming;
        streaming_->refresh();
    } else if (session != nullptr && session->result) {
        // Both bars are refreshed so the single row's size hint is current even while the stacked
        // one shows. A single-row hint of 700 fits 760 and shows the row; at 600 the stacked bar
        // shows.
        single_->refresh(*session, *session->result);
        stacked_->refresh(*session, *session->result);
        const bool fits = single_->sizeHint().width() <= availableWidth_;
        content = fits ? Content::singleRow : Content::stacked;
        shown = fits ? single_ : stacked_;
    }
    content_ = content;
    streaming_->setVisible(content == Content::streaming);
    single_->setVisible(content == Content::singleRow);
    stacked_->setVisible(content == Content::stacked);
    layOutContent();

    const CandidateSessionState* state = vm_.activeCandidateState();
    // The popover stays open only while it was toggled on, a results bar shows, and a candidate is
    // active; it is anchored to that bar's info button.
    const bool popoverOpen = showTechSpecs_ && shown != nullptr && state != nullptr;
    if (popoverOpen) {
        const CompleteResultDTO& result = *session->result;
        popover_->setRows(engineTelemetryRows(result, vm_.selectedCandidate(), *state),
                          result.routeDecision ? QString::fromStdString(result.routeDecision->reason) : QString());
        // An open popover gets new rows in place and is not reopened, so it stays where it is.
        if (!popover_->isVisible())
            popover_->openAt(shown->infoButton());
    } else if (popover_->isVisible()) {
        popover_->hide();
    }
    // The size hint depends on the content chosen above, so the parent layout is told to ask for
    // it again.
    updateGeometry();
}

void BottomTelemetryBar::resizeEvent(QResizeEvent*) {
    layOutContent();
}

void BottomTelemetryBar::layOutContent() {
    // isVisibleTo judges each panel relative to the bar, so the chosen panel is sized even while
    // the bar itself is hidden; it always fills the whole bar.
    for (QWidget* panel : std::initializer_list<QWidget*>{streaming_, single_, stacked_})
        if (panel->isVisibleTo(this))
            panel->setGeometry(rect());
}

}  // namespace qv::app
