/*
 * Builds one checkpoint card of the Models pane and redraws it from a ModelInfoDTO plus the inputs
 * the pane shares among cards. The constructor lays out a title row with three badges, a detail
 * line and two warnings on the left, the action buttons stacked on the right, and a progress
 * section below. Each button acts on model_, so until showModel runs the clicks act on a default
 * ModelInfoDTO. showModel stores the model and sets texts and badges, then decides once whether
 * this card is downloading and hands that to showControls and showProgress.
 */
#include "app/views/settings/checkpoint_card.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/viewmodels/studio_view_model.h"
#include "app/views/accessibility_theme.h"
#include "app/views/inspector/inspector_style.h"
#include "app/views/settings/models_pane_texts.h"
#include "app/views/settings/settings_card.h"
#include "app/views/settings/status_badge.h"
#include "app/views/stage/busy_spinner.h"
#include "base/strings/strings.h"

namespace qv::app::settings {
namespace {

using inspector::ButtonStyle;
using inspector::ControlSize;
using inspector::TextStyle;
using inspector::Tone;

// The bar counts tenths of a percent, as finely as the progress line writes them.
constexpr int kBarSteps = 1000;
constexpr int kProgressSpinnerDiameter = 12;

// An initially empty label that wraps, for the detail line and the two warnings, whose length
// depends on the model and on this computer's memory and disk.
QLabel* wrappingLabel(TextStyle style, Tone tone) {
    QLabel* label = inspector::makeLabel({}, style, tone);
    label->setWordWrap(true);
    return label;
}

}  // namespace

// requestDelete_ only receives the model and deletes nothing itself; card_ is built in the
// initializer so every layout below can add into its column.
CheckpointCard::CheckpointCard(StudioViewModel& viewModel, std::function<void(const ModelInfoDTO&)> requestDelete,
                               QWidget* parent)
    : QWidget(parent), vm_(viewModel), requestDelete_(std::move(requestDelete)), card_(new SettingsCard(8, this)) {
    // Zero margins let the SettingsCard draw the card's visible frame at this widget's edges.
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card_);

    auto* top = new QHBoxLayout;
    top->setSpacing(10);
    top->setAlignment(Qt::AlignTop);
    auto* left = new QVBoxLayout;
    left->setSpacing(3);
    auto* titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    title_ = inspector::makeLabel({}, TextStyle::subheadline, Tone::primary, QFont::DemiBold);
    // All three badges are created once; showModel shows Active by model.active, and exactly one
    // of Downloaded or Not Downloaded by model.downloaded.
    activeBadge_ = new StatusBadge(QStringLiteral("Active"), QFont::DemiBold);
    cachedBadge_ = new StatusBadge(QStringLiteral("Downloaded"), QFont::Medium);
    missingBadge_ = new StatusBadge(QStringLiteral("Not Downloaded"), QFont::Medium);
    titleRow->addWidget(title_);
    titleRow->addWidget(activeBadge_);
    titleRow->addWidget(cachedBadge_);
    titleRow->addWidget(missingBadge_);
    titleRow->addStretch(1);
    detail_ = wrappingLabel(TextStyle::caption, Tone::secondary);
    ramWarning_ = wrappingLabel(TextStyle::caption2, Tone::warning);
    diskWarning_ = wrappingLabel(TextStyle::caption2, Tone::warning);
    left->addLayout(titleRow);
    left->addWidget(detail_);
    left->addWidget(ramWarning_);
    left->addWidget(diskWarning_);

    auto* right = new QVBoxLayout;
    right->setSpacing(6);
    right->setAlignment(Qt::AlignTop | Qt::AlignRight);
    cancel_ = inspector::makeButton(QStringLiteral("Cancel"), {}, ControlSize::small);
    // Switch and Download start without text because their titles depend on the model;
    // showControls sets them.
    switch_ = inspector::makeButton({}, {}, ControlSize::small, ButtonStyle::prominent);
    download_ = inspector::makeButton({}, {}, ControlSize::small, ButtonStyle::prominent);
    // Reveal and Delete share one row widget, so showControls hides or shows both together through
    // cachedRow_.
    cachedRow_ = new QWidget;
    auto* cachedRow = new QHBoxLayout(cachedRow_);
    cachedRow->setContentsMargins(0, 0, 0, 0);
    cachedRow->setSpacing(6);
    reveal_ = inspector::makeButton(QStringLiteral("Reveal"), QStringLiteral("folder"), ControlSize::mini,
                                    ButtonStyle::plain);
    inspector::setTone(reveal_, Tone::secondary);
    delete_ = inspector::makeButton(QStringLiteral("Delete Weights"), QStringLiteral("trash"), ControlSize::mini,
                                    ButtonStyle::plain);
    inspector::setTone(delete_, Tone::error);
    cachedRow->addWidget(reveal_);
    cachedRow->addWidget(delete_);
    // Of these four, showControls makes only one group visible at a time: Cancel while
    // downloading, Switch with the cached row once downloaded, Download otherwise.
    for (QWidget* control : {static_cast<QWidget*>(cancel_), static_cast<QWidget*>(switch_),
                             static_cast<QWidget*>(download_), cachedRow_})
        right->addWidget(control, 0, Qt::AlignRight);

    top->addLayout(left, 1);
    top->addLayout(right);
    card_->column()->addLayout(top);
    buildProgressSection();

    // Each lambda reads model_ when clicked, so a card reused for another model through showModel
    // acts on that model.
    connect(cancel_, &QPushButton::clicked, this, [this] { vm_.cancelModelDownload(); });
    connect(switch_, &QPushButton::clicked, this, [this] { vm_.switchModelPrecision(model_.precision); });
    connect(download_, &QPushButton::clicked, this, [this] { vm_.startModelDownload(model_.precision); });
    connect(reveal_, &QPushButton::clicked, this, [this] { vm_.revealModelCache(model_.precision); });
    connect(delete_, &QPushButton::clicked, this, [this] { requestDelete_(model_); });
}

// Holds two alternatives that showProgress chooses between: the bar with its progress line once
// sizes are known, or the spinner with a waiting text before that.
void CheckpointCard::buildProgressSection() {
    progressSection_ = new QWidget;
    auto* column = new QVBoxLayout(progressSection_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    bar_ = new QProgressBar;
    // With 1000 steps the bar moves in tenths of a percent rather than whole percents.
    bar_->setRange(0, kBarSteps);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    progressLine_ = inspector::makeLabel({}, TextStyle::caption2, Tone::secondary, QFont::Normal, true);
    progressLine_->setWordWrap(true);
    waitingRow_ = new QWidget;
    auto* waiting = new QHBoxLayout(waitingRow_);
    waiting->setContentsMargins(0, 0, 0, 0);
    waiting->setSpacing(8);
    spinner_ = new BusySpinner(kProgressSpinnerDiameter);
    waitingText_ = inspector::makeLabel({}, TextStyle::caption2, Tone::secondary);
    waiting->addWidget(spinner_);
    waiting->addWidget(waitingText_, 1);
    column->addWidget(bar_);
    column->addWidget(progressLine_);
    column->addWidget(waitingRow_);
    card_->column()->addWidget(progressSection_);
}

QWidget* CheckpointCard::lastControl() const {
    return delete_;
}

// Colours are applied again on every call, so each redraw picks up the current tone and WCAG
// colours. Warning texts are set even when the warning is hidden.
void CheckpointCard::showModel(const ModelInfoDTO& model, const CheckpointCardInputs& inputs) {
    model_ = model;
    const QString label = QString::fromStdString(model.label);
    title_->setText(label);
    activeBadge_->setVisible(model.active);
    QColor accentWash = inspector::toneColor(Tone::accent);
    // The Active badge gets the accent colour for its text and the same colour at 18% opacity as
    // its fill.
    accentWash.setAlphaF(0.18f);
    activeBadge_->setColours(inspector::toneColor(Tone::accent), accentWash);
    cachedBadge_->setVisible(model.downloaded);
    cachedBadge_->setColours(WCAGStatusColors::successText(), WCAGStatusColors::successFill());
    missingBadge_->setVisible(!model.downloaded);
    missingBadge_->setColours(WCAGStatusColors::warningText(), WCAGStatusColors::warningFill());
    detail_->setText(checkpointDetailLine(model, inputs.ramGB));
    ramWarning_->setVisible(hasRamWarning(model, inputs.ramGB));
    ramWarning_->setText(ramWarningText(inputs.ramGB));
    diskWarning_->setVisible(hasDiskWarning(model, inputs.freeDiskGb));
    diskWarning_->setText(diskWarningText(model));
    // Computed once so the controls and the progress section agree on the same state.
    const bool downloading = isDownloadingCard(model, inputs.isDownloadingModel, inputs.progress);
    showControls(downloading, inputs);
    showProgress(downloading, inputs);
}

// Example: not downloading, downloaded, not active, precision "fp16": Switch reads "Switch to
// FP16" and is enabled unless a run is in progress; if the model is active it reads "Selected" and
// stays disabled.
void CheckpointCard::showControls(bool downloading, const CheckpointCardInputs& inputs) {
    const QString label = QString::fromStdString(model_.label);
    cancel_->setVisible(downloading);
    cancel_->setAccessibleName(QStringLiteral("Cancel ") + label + QStringLiteral(" download"));

    const bool cached = !downloading && model_.downloaded;
    switch_->setVisible(cached);
    switch_->setText(model_.active ? QStringLiteral("Selected")
                                   : QStringLiteral("Switch to ") + QString::fromStdString(strings::toUpper(model_.precision)));
    switch_->setAccessibleName(model_.active ? label + QStringLiteral(" is active")
                                             : QStringLiteral("Switch active model to ") + label);
    switch_->setEnabled(!model_.active && !inputs.isRunning);
    cachedRow_->setVisible(cached);
    reveal_->setAccessibleName(QStringLiteral("Reveal ") + label + QStringLiteral(" weights in the file manager"));
    delete_->setAccessibleName(QStringLiteral("Delete ") + label + QStringLiteral(" weights"));
    // Delete is blocked while any model downloads, not just this one, as well as during a run.
    delete_->setEnabled(!inputs.isRunning && !inputs.isDownloadingModel);

    download_->setVisible(!downloading && !model_.downloaded);
    download_->setText(downloadButtonTitle(model_));
    download_->setAccessibleName(QStringLiteral("Download ") + label);
    // A disk warning disables Download as well as showing its text.
    download_->setEnabled(!inputs.isDownloadingModel && !hasDiskWarning(model_, inputs.freeDiskGb));
}

// Called only with downloading true past the early return, and then it reads *inputs.progress, so
// a downloading card needs a progress value.
void CheckpointCard::showProgress(bool downloading, const CheckpointCardInputs& inputs) {
    progressSection_->setVisible(downloading);
    if (!downloading)
        return;
    const ModelDownloadProgressDTO& progress = *inputs.progress;
    // Both a file count and a byte total are needed before the bar means anything; until then the
    // spinner row shows instead.
    const bool measured = progress.fileCount != 0 && progress.totalBytes != 0;
    bar_->setVisible(measured);
    progressLine_->setVisible(measured);
    waitingRow_->setVisible(!measured);
    const QString label = QString::fromStdString(model_.label);
    bar_->setAccessibleName(label + QStringLiteral(" download progress"));
    if (measured) {
        // kBarSteps / 100 is the integer 10. For example, percent 42.37 stays within 0 to 100,
        // times 10 gives 423.7, and the cast makes it 423 of 1000; a percent of 120 clamps to 100
        // and fills the bar.
        bar_->setValue(static_cast<int>(std::clamp(progress.percent, 0.0, 100.0) * (kBarSteps / 100)));
        progressLine_->setText(checkpointProgressLine(progress, inputs.downloadSpeed, inputs.downloadETA));
    } else {
        // Shows the current file's name once the progress names one, and the manifest message
        // before that.
        waitingText_->setText(progress.file.empty() ? QStringLiteral("Fetching HuggingFace manifest\u2026")
                                                    : QString::fromStdString(progress.file));
    }
}

}  // namespace qv::app::settings
